// Feeds the same bytes to the libxml2 reader and to the Expat reader: a tree from the first must
// be the tree the second gives, so that a file reads alike whichever parser reads it. Where the
// libxml2 reader gives none, the Expat reader decides, so the reverse needs no check; the
// fuzzer's final statistics count such inputs that Expat accepted.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "SameTree.h"
#include "SettingsFile.h"
#include "SettingsQuickParse.h"
#include "ZBaseException.h"
#include "ZSettingsPlaces.h"

namespace {

// Asked for places, parseText reads with Expat whatever the length.
std::optional<settings_tree::Node> readByExpat(std::string_view text) {
    ZSettingsPlaces places;
    try {
        return settings_file::parseText(text, "fuzz", &places);
    } catch (const ZBaseException&) {
        return std::nullopt;
    }
}

struct LeftToExpat {
    unsigned long accepted = 0;
    ~LeftToExpat() { std::fprintf(stderr, "stat::left_to_expat_and_accepted: %lu\n", accepted); }
};

LeftToExpat leftToExpat;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::optional<settings_tree::Node> quick = settings_file::quickParse(text);
    std::optional<settings_tree::Node> expat = readByExpat(text);
    if (quick && (!expat || !sameTree(*quick, *expat))) std::abort();
    if (!quick && expat) ++leftToExpat.accepted;
    return 0;
}
