#pragma once

// What the targets share: a host set up as the real one is (application object, library loaded
// so that its entry point runs), and the input cut into texts.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "CWinApp.h"
#include "WinApi.h"
#include "ZSNodeHandle.h"
#include "ZString.h"

namespace fuzz_host {

// Once per process, from LLVMFuzzerInitialize; the library stays loaded until the process ends.
inline void start() {
    static CWinApp app(L"Fuzz host");
    static HINSTANCE library = LoadLibraryW(L"NKTools.dll");
    if (!library) std::abort();
}

// The input's lines, each read as a file name is, so that any byte reaches the library: invalid
// UTF-8 as lone surrogates, a zero byte as a zero code unit.
inline std::vector<ZString> lines(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    std::vector<ZString> texts;
    for (std::size_t begin = 0;;) {
        std::size_t end = input.find('\n', begin);
        texts.push_back(ZString::fromFileName(input.substr(begin, end - begin)));
        if (end == std::string_view::npos) return texts;
        begin = end + 1;
    }
}

// The line at index, the empty text past the end.
inline ZString lineAt(const std::vector<ZString>& texts, std::size_t index) {
    return index < texts.size() ? texts[index] : ZString();
}

inline void clearStore() {
    ZSNodeHandle(ZString()).clearNode(true);
}

// A property that does not hold is a finding.
inline void require(bool holds) {
    if (!holds) std::abort();
}

}  // namespace fuzz_host
