#pragma once

#include <cstddef>
#include <string>

#include "Utf16.h"

/// UTF-8 and the UTF-16 of wide strings. Text and file names differ only in what becomes of bytes
/// that are not valid UTF-8. Text gets U+FFFD for each invalid part. A file name is bytes to the
/// file system, so each such byte is carried as the lone surrogate U+DC80..U+DCFF, which turns
/// back into that byte on the way out.
namespace utf8 {

enum class Invalid { Replace, CarryBytes };

inline bool isCarriedByte(char32_t cp) {
    return cp >= 0xDC80 && cp <= 0xDCFF;
}

inline void append(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

/// One code point from text at i, advancing i past it; false for a maximal invalid part, which i
/// is then advanced past.
inline bool decode(const char* text, std::size_t length, std::size_t& i, char32_t& cp) {
    unsigned char lead = static_cast<unsigned char>(text[i++]);
    if (lead < 0x80) {
        cp = lead;
        return true;
    }
    int size = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    if (size == 0 || lead > 0xF4) return false;
    cp = lead & (0x7F >> size);
    static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    for (int k = 1; k < size; ++k) {
        if (i >= length || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) return false;
        cp = (cp << 6) | (static_cast<unsigned char>(text[i++]) & 0x3F);
    }
    return cp >= kSmallest[size] && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
}

inline std::wstring toWide(const char* text, std::size_t length, Invalid invalid) {
    std::wstring out;
    // No byte gives more than one unit, so out never grows and leaves no copy of a secret behind.
    out.reserve(length);
    std::size_t i = 0;
    while (i < length) {
        std::size_t start = i;
        char32_t cp = 0;
        if (decode(text, length, i, cp)) {
            utf16::append(out, cp);
        } else if (invalid == Invalid::Replace) {
            utf16::append(out, utf16::kReplacement);
        } else {
            i = start + 1;
            out.push_back(static_cast<wchar_t>(0xDC00 + static_cast<unsigned char>(text[start])));
        }
    }
    return out;
}

/// The code point written for cp: an unpaired surrogate (other than a carried byte of a file
/// name) becomes U+FFFD.
inline char32_t writtenCodePoint(char32_t cp, Invalid invalid) {
    if (invalid == Invalid::CarryBytes && isCarriedByte(cp)) return cp;
    if (utf16::isHighSurrogate(cp) || utf16::isLowSurrogate(cp) || cp > 0x10FFFF)
        return utf16::kReplacement;
    return cp;
}

/// The number of bytes fromWide writes.
inline std::size_t writtenSize(const wchar_t* text, std::size_t length, Invalid invalid) {
    std::size_t size = 0;
    for (std::size_t i = 0; i < length;) {
        if (static_cast<char32_t>(text[i]) < 0x80) {
            ++size, ++i;
            continue;
        }
        char32_t cp = writtenCodePoint(utf16::codePointAt(text, length, i), invalid);
        size += isCarriedByte(cp) || cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
    }
    return size;
}

inline std::string fromWide(const wchar_t* text, std::size_t length, Invalid invalid) {
    // An ASCII start (most texts are ASCII throughout) is copied unit by unit.
    std::size_t ascii = 0;
    while (ascii < length && static_cast<char32_t>(text[ascii]) < 0x80) ++ascii;
    std::string out;
    // Never grown, so that no partial copy of a secret is left behind in a freed buffer.
    out.reserve(ascii + writtenSize(text + ascii, length - ascii, invalid));
    out.resize(ascii);
    for (std::size_t i = 0; i < ascii; ++i) out[i] = static_cast<char>(text[i]);
    for (std::size_t i = ascii; i < length;) {
        char32_t cp = writtenCodePoint(utf16::codePointAt(text, length, i), invalid);
        if (isCarriedByte(cp))
            out.push_back(static_cast<char>(cp - 0xDC00));
        else
            append(out, cp);
    }
    return out;
}

}  // namespace utf8
