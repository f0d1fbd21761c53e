// Feeds arbitrary bytes to the settings file reader, keeping the places of what it reads: it must
// refuse or accept, never crash, and what it accepted must round-trip: saved, loaded and saved
// again it gives the same bytes and the same tree.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "SameTree.h"
#include "SettingsFile.h"
#include "ZBaseException.h"
#include "ZSettingsPlaces.h"

namespace {

settings_tree::Node reloaded(const std::string& saved) {
    try {
        return settings_file::parseText(saved, "saved");
    } catch (const ZBaseException&) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    settings_tree::Node tree;
    ZSettingsPlaces places;
    try {
        tree = settings_file::parseText(std::string(reinterpret_cast<const char*>(data), size),
                                        "fuzz", &places);
    } catch (const ZBaseException&) {
        return 0;
    }
    std::string saved = settings_file::format(tree, std::wstring_view());
    settings_tree::Node again = reloaded(saved);
    if (!sameTree(tree, again) || settings_file::format(again, std::wstring_view()) != saved)
        std::abort();
    return 0;
}
