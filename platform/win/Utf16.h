#pragma once

#include <cstddef>
#include <string>

// UTF-16 code units held in wide strings: the steps between them and code points.
namespace utf16 {

constexpr char32_t kReplacement = 0xFFFD;

inline bool isHighSurrogate(char32_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
inline bool isLowSurrogate(char32_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// A code point beyond U+10FFFF becomes U+FFFD; one beyond U+FFFF a surrogate pair.
inline void append(std::wstring& out, char32_t cp) {
    if (cp > 0x10FFFF) cp = kReplacement;
    if (cp <= 0xFFFF) {
        out.push_back(static_cast<wchar_t>(cp));
        return;
    }
    cp -= 0x10000;
    out.push_back(static_cast<wchar_t>(0xD800 + (cp >> 10)));
    out.push_back(static_cast<wchar_t>(0xDC00 + (cp & 0x3FF)));
}

// The code point at pos, advancing pos past it; an unpaired surrogate comes back as itself.
inline char32_t codePointAt(const wchar_t* text, std::size_t length, std::size_t& pos) {
    char32_t unit = static_cast<char32_t>(text[pos++]);
    if (isHighSurrogate(unit) && pos < length) {
        char32_t low = static_cast<char32_t>(text[pos]);
        if (isLowSurrogate(low)) {
            ++pos;
            return 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
        }
    }
    return unit;
}

}  // namespace utf16
