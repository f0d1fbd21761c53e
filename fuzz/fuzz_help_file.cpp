// Compiled help files from the input, read as the help viewer reads them: the container, its
// system entry, window types, context map and index, the names it holds and the pages they
// name. Damage is a std::runtime_error with a sentence, never a crash; a name that resolves
// stays inside the file.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "ChmContainer.h"
#include "HelpFile.h"

namespace {

constexpr std::size_t kEntriesRead = 32;

template <typename Step>
void attempt(Step step) {
    try {
        step();
    } catch (const std::runtime_error&) {
    }
}

void requireInside(const std::string& name) {
    if (name.empty() || name[0] != '/' || name.find("/../") != std::string::npos ||
        name.find('\\') != std::string::npos || name.find('\0') != std::string::npos)
        __builtin_trap();
}

void readPage(const ChmContainer& container, const std::string& reference) {
    auto name = help_file::resolve(reference);
    if (!name) return;
    requireInside(*name);
    if (!container.has(*name)) return;
    std::string page = container.read(*name);
    help_file::pageTitle(page);
    std::vector<std::string> refused;
    for (const std::string& referenced : help_file::pageReferences(page, *name, refused))
        requireInside(referenced);
}

void readFile(const ChmContainer& container) {
    std::string strings;
    attempt([&] { strings = container.read("/#STRINGS"); });
    help_file::System system;
    attempt([&] { system = help_file::readSystem(container.read("/#SYSTEM")); });
    attempt([&] { help_file::readWindows(container.read("/#WINDOWS"), strings); });
    attempt([&] {
        for (const auto& [id, topic] : help_file::readContextMap(container.read("/#IVB"), strings))
            attempt([&, &topic = topic] { readPage(container, topic); });
    });
    attempt([&] { readPage(container, system.defaultTopic); });
    attempt([&] {
        auto index = help_file::resolve(system.index);
        if (!index) return;
        for (const help_file::Keyword& keyword : help_file::readSiteMap(container.read(*index)))
            attempt([&] { readPage(container, keyword.topic); });
    });
    std::size_t read = 0;
    for (const std::string& name : container.names()) {
        attempt([&] { help_file::resolve(name); });
        if (read++ < kEntriesRead) attempt([&] { container.read(name); });
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    attempt([&] {
        ChmContainer container("fuzz.chm", std::string(reinterpret_cast<const char*>(data), size));
        readFile(container);
    });
    return 0;
}
