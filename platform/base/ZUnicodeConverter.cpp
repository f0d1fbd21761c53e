#include "ZUnicodeConverter.h"

#include <algorithm>

void ZUnicodeConverter::convGuiStringToZString(const wchar_t* text, ZString& out) {
    out = text;
}

void ZUnicodeConverter::convZStringToGuiString(const ZString& text, wchar_t* buffer,
                                               unsigned size) {
    if (size == 0 || buffer == nullptr) return;
    std::size_t count = std::min<std::size_t>(text.size(), size - 1);
    std::copy_n(text.data(), count, buffer);
    buffer[count] = L'\0';
}
