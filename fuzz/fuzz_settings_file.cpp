// Feeds arbitrary bytes to the settings file reader: it must refuse or accept, never crash, and
// what it accepted must save into a file that it accepts again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "SettingsFile.h"
#include "ZBaseException.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    settings_tree::Node tree;
    try {
        tree = settings_file::parseText(std::string(reinterpret_cast<const char*>(data), size),
                                        "fuzz");
    } catch (const ZBaseException&) {
        return 0;
    }
    std::string saved = settings_file::format(tree, std::wstring_view());
    try {
        settings_file::parseText(saved, "saved");
    } catch (const ZBaseException&) {
        std::abort();
    }
    return 0;
}
