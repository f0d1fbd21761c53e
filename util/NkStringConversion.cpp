// Conversions between ZString and the GUI's CString and wide buffers.
#include "NkStringConversion.h"

#include "WinApi.h"
#include "ZUnicodeConverter.h"

const ZString convGuiStringToZString(const wchar_t* text) {
    ZString out;
    ZUnicodeConverter::convGuiStringToZString(text, out);
    return out;
}

void convGuiStringToZString(const wchar_t* text, ZString& out) {
    ZUnicodeConverter::convGuiStringToZString(text, out);
}

void convZStringToGuiString(const ZString& text, CString& out) {
    // Sized in the text's ANSI bytes, which are never fewer than its UTF-16 units.
    int size = WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    ZUnicodeConverter::convZStringToGuiString(text, out.GetBufferSetLength(size),
                                              static_cast<unsigned>(size));
    out.ReleaseBuffer(-1);
}

const CString convZStringToGuiString(const ZString& text) {
    CString out;
    convZStringToGuiString(text, out);
    return out;
}

void convZStringToGuiString(const ZString& text, wchar_t* buffer, int size) {
    if (size <= 0) return;
    ZUnicodeConverter::convZStringToGuiString(text, buffer, static_cast<unsigned>(size));
}
