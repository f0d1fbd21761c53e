// Copies between ZString and the GUI's wide strings, cut to the buffer's size.
#include "ZUnicodeConverter.h"

#include "Utf16.h"

void ZUnicodeConverter::convGuiStringToZString(const wchar_t* text, ZString& out) {
    out = text;
}

void ZUnicodeConverter::convZStringToGuiString(const ZString& text, wchar_t* buffer,
                                               unsigned size) {
    if (size == 0 || buffer == nullptr) return;
    wchar_t* out = buffer;
    for (utf16::Units units(text.data(), text.size()); !units.done() && out < buffer + size - 1;)
        *out++ = units.next();
    *out = L'\0';
}
