// The terminal columns of UTF-8 text, from a range table generated from the Unicode data.
#include "DisplayWidth.h"

#include <algorithm>
#include <iterator>

namespace {

struct WidthRange {
    char32_t first;
    char32_t last;
    unsigned char width;
};

// A table rather than wcwidth: the same columns on every machine, whatever locales it has.
const WidthRange kRanges[] = {
#include "DisplayWidthRanges.inc"
};

unsigned widthOf(char32_t cp) {
    const WidthRange* end = std::end(kRanges);
    const WidthRange* range =
        std::upper_bound(std::begin(kRanges), end, cp,
                         [](char32_t code, const WidthRange& r) { return code < r.first; });
    if (range == std::begin(kRanges)) return 1;
    --range;
    return cp <= range->last ? range->width : 1;
}

// The code point that starts at pos, moving pos past it; a stray byte counts as one.
char32_t decodeAt(std::string_view utf8, std::size_t& pos) {
    unsigned char lead = static_cast<unsigned char>(utf8[pos++]);
    std::size_t more = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
    char32_t cp = more == 3   ? lead & 0x07u
                  : more == 2 ? lead & 0x0Fu
                  : more == 1 ? lead & 0x1Fu
                              : lead;
    for (; more > 0 && pos < utf8.size() && (utf8[pos] & 0xC0) == 0x80; --more)
        cp = (cp << 6) | (static_cast<unsigned char>(utf8[pos++]) & 0x3Fu);
    return cp;
}

}  // namespace

std::size_t displayWidth(std::string_view utf8) {
    std::size_t columns = 0;
    for (std::size_t pos = 0; pos < utf8.size();) {
        // Every byte below 0x80 is a character of one column: most cells are ASCII alone.
        if (static_cast<unsigned char>(utf8[pos]) < 0x80) {
            ++columns;
            ++pos;
            continue;
        }
        columns += widthOf(decodeAt(utf8, pos));
    }
    return columns;
}
