#include <cwchar>
#include <string>

#include "Utf16.h"
#include "WinApi.h"
#include "WinModel.h"

namespace {

using utf16::kReplacement;

void appendUtf8(std::string& out, char32_t cp) {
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

std::string toUtf8(const wchar_t* text, std::size_t length) {
    std::string out;
    out.reserve(length);
    std::size_t i = 0;
    while (i < length) {
        char32_t cp = utf16::codePointAt(text, length, i);
        if (utf16::isHighSurrogate(cp) || utf16::isLowSurrogate(cp) || cp > 0x10FFFF)
            cp = kReplacement;
        appendUtf8(out, cp);
    }
    return out;
}

// One code point from text at i (advanced past it); U+FFFD for each maximal invalid part.
char32_t decodeUtf8(const char* text, std::size_t length, std::size_t& i) {
    unsigned char lead = static_cast<unsigned char>(text[i++]);
    if (lead < 0x80) return lead;
    int size = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    if (size == 0 || lead > 0xF4) return kReplacement;
    char32_t cp = lead & (0x7F >> size);
    static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    for (int k = 1; k < size; ++k) {
        if (i >= length || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80)
            return kReplacement;
        cp = (cp << 6) | (static_cast<unsigned char>(text[i++]) & 0x3F);
    }
    if (cp < kSmallest[size] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return kReplacement;
    return cp;
}

std::wstring toUtf16(const char* text, std::size_t length) {
    std::wstring out;
    out.reserve(length);
    std::size_t i = 0;
    while (i < length) utf16::append(out, decodeUtf8(text, length, i));
    return out;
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

}  // namespace win_model
