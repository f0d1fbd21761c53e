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

}  // namespace

int WideCharToMultiByte(UINT codePage, DWORD, LPCWSTR text, int length, LPSTR out, int outSize,
                        LPCSTR, LPBOOL usedDefaultChar) {
    if (!knownCodePage(codePage) || !text || length < -1 || outSize < 0 || (outSize > 0 && !out)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (usedDefaultChar) *usedDefaultChar = FALSE;
    std::size_t count = length == -1 ? std::wcslen(text) + 1 : static_cast<std::size_t>(length);
    return deliver(toUtf8(text, count), out, outSize);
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
