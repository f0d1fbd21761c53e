#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <utility>

/// UTF-16 code units held in wide strings: the steps between them and code points.
namespace utf16 {

constexpr char32_t kReplacement = 0xFFFD;

inline bool isHighSurrogate(char32_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
inline bool isLowSurrogate(char32_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

/// A code point beyond U+10FFFF becomes U+FFFD; one beyond U+FFFF a surrogate pair.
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

/// The code point at pos, advancing pos past it; an unpaired surrogate comes back as itself.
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

/// The UTF-16 code units of a wide text in which an element above 0xFFFF, as the standard wide
/// string lets one in, stands for its surrogate pair (U+FFFD beyond U+10FFFF).
class Units {
  public:
    Units(const wchar_t* text, std::size_t length) : m_next(text), m_end(text + length) {}

    bool done() const { return m_low == 0 && m_next == m_end; }

    char16_t next() {
        if (m_low != 0) return std::exchange(m_low, char16_t(0));
        char32_t element = static_cast<char32_t>(*m_next++);
        if (element <= 0xFFFF) return static_cast<char16_t>(element);
        if (element > 0x10FFFF) return static_cast<char16_t>(kReplacement);
        element -= 0x10000;
        m_low = static_cast<char16_t>(0xDC00 + (element & 0x3FF));
        return static_cast<char16_t>(0xD800 + (element >> 10));
    }

  private:
    const wchar_t* m_next;
    const wchar_t* m_end;
    char16_t m_low = 0;
};

inline bool isUnit(wchar_t element) {
    return static_cast<char32_t>(element) <= 0xFFFF;
}

/// Appends the UTF-16 code units of text to out, a string of 16- or 32-bit elements.
template <typename String>
void appendUnits(const wchar_t* text, std::size_t length, String& out) {
    for (Units units(text, length); !units.done();) out.push_back(units.next());
}

/// The number of UTF-16 code units of text.
inline std::size_t unitCount(const wchar_t* text, std::size_t length) {
    auto pairs = [](wchar_t element) -> unsigned {
        return static_cast<char32_t>(element) - 0x10000u <= 0xFFFFFu;
    };
    // Blocks of a fixed length, which the compiler widens into vector steps.
    constexpr std::size_t kBlock = 16;
    std::size_t count = length, i = 0;
    for (; i + kBlock <= length; i += kBlock) {
        unsigned inBlock = 0;
        for (std::size_t k = 0; k < kBlock; ++k) inBlock += pairs(text[i + k]);
        count += inBlock;
    }
    for (; i < length; ++i) count += pairs(text[i]);
    return count;
}

/// The order of the two texts' UTF-16 code units: negative, 0 or positive.
inline int compare(const wchar_t* left, std::size_t leftLength, const wchar_t* right,
                   std::size_t rightLength) {
    std::size_t common = leftLength < rightLength ? leftLength : rightLength, i = 0;
    // The common start in blocks first: a comparison of a fixed size is a few wide loads.
    constexpr std::size_t kBlock = 4;
    while (i + kBlock <= common && std::memcmp(left + i, right + i, sizeof(wchar_t) * kBlock) == 0)
        i += kBlock;
    while (i < common && left[i] == right[i]) ++i;
    if (i == common) return leftLength < rightLength ? -1 : leftLength > rightLength ? 1 : 0;
    if (isUnit(left[i]) && isUnit(right[i])) return left[i] < right[i] ? -1 : 1;
    Units a(left + i, leftLength - i), b(right + i, rightLength - i);
    while (!a.done() && !b.done()) {
        char16_t x = a.next(), y = b.next();
        if (x != y) return x < y ? -1 : 1;
    }
    return a.done() ? (b.done() ? 0 : -1) : 1;
}

}  // namespace utf16
