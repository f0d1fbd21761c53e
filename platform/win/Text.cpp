// MultiByteToWideChar and WideCharToMultiByte for the ANSI and UTF-8 code pages, and the layer's
// UTF-8 and file name conversions.
#include <algorithm>
#include <cwchar>
#include <string>

#include "Utf8.h"
#include "WinApi.h"
#include "WinModel.h"

namespace {

std::string toUtf8(const wchar_t* text, std::size_t length) {
    return utf8::fromWide(text, length, utf8::Invalid::Replace);
}

std::wstring toUtf16(const char* text, std::size_t length) {
    return utf8::toWide(text, length, utf8::Invalid::Replace);
}

bool knownCodePage(UINT codePage) {
    return codePage == CP_ACP || codePage == CP_UTF8;
}

// Copies the converted text (NUL included when the input had it) or tells the size needed.
template <typename Char, typename Text>
int deliver(const Text& converted, Char* out, int outSize) {
    int needed = static_cast<int>(converted.size());
    if (outSize == 0) return needed;
    if (outSize < needed) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::copy(converted.begin(), converted.end(), out);
    return needed;
}

bool hasUnpairedSurrogate(const wchar_t* text, std::size_t length) {
    for (std::size_t i = 0; i < length;) {
        char32_t cp = utf16::codePointAt(text, length, i);
        if (utf16::isHighSurrogate(cp) || utf16::isLowSurrogate(cp) || cp > 0x10FFFF) return true;
    }
    return false;
}

bool isContinuationByte(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// The bytes of the whole characters that fit, then the failure of a buffer too small.
int deliverWholeCharacters(const std::string& converted, LPSTR out, int outSize) {
    auto fitting = static_cast<std::size_t>(outSize);
    while (fitting > 0 && isContinuationByte(converted[fitting])) --fitting;
    std::copy_n(converted.begin(), fitting, out);
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
}

}  // namespace

int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR text, int length, LPSTR out,
                        int outSize, LPCSTR, LPBOOL usedDefaultChar) {
    if (!knownCodePage(codePage) || !text || length == 0 || length < -1 || outSize < 0 ||
        (outSize > 0 && !out)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (usedDefaultChar) *usedDefaultChar = FALSE;
    std::size_t count = length == -1 ? std::wcslen(text) + 1 : static_cast<std::size_t>(length);
    if ((flags & WC_ERR_INVALID_CHARS) && hasUnpairedSurrogate(text, count)) {
        SetLastError(ERROR_NO_UNICODE_TRANSLATION);
        return 0;
    }
    // Asked for the size only: counted, not converted.
    if (outSize == 0)
        return static_cast<int>(utf8::writtenSize(text, count, utf8::Invalid::Replace));
    std::string converted = toUtf8(text, count);
    if (outSize > 0 && static_cast<std::size_t>(outSize) < converted.size())
        return deliverWholeCharacters(converted, out, outSize);
    return deliver(converted, out, outSize);
}

int MultiByteToWideChar(UINT codePage, DWORD, LPCSTR text, int length, LPWSTR out, int outSize) {
    if (!knownCodePage(codePage) || !text || length < -1 || outSize < 0 || (outSize > 0 && !out)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::size_t count =
        length == -1 ? std::char_traits<char>::length(text) + 1 : static_cast<std::size_t>(length);
    return deliver(toUtf16(text, count), out, outSize);
}

namespace win_model {

std::string utf8(const std::wstring& text) {
    return toUtf8(text.data(), text.size());
}

std::wstring fromUtf8(const std::string& text) {
    return toUtf16(text.data(), text.size());
}

std::string fileName(const std::wstring& name) {
    return utf8::fromWide(name.data(), name.size(), utf8::Invalid::CarryBytes);
}

std::wstring fromFileName(const std::string& name) {
    return utf8::toWide(name.data(), name.size(), utf8::Invalid::CarryBytes);
}

}  // namespace win_model
