// The one quoting rule for outside text on the terminal and in JSON.
#include "Printable.h"

#include <algorithm>
#include <cstdio>

#include "Utf16.h"
#include "Utf8.h"

namespace {

bool isControl(wchar_t unit) {
    return unit < 0x20 || (unit >= 0x7F && unit <= 0x9F);
}

// JSON's own lower-case \u00hh for control characters; \xHH as the store's messages write it.
std::string hexEscape(bool control, unsigned code) {
    char text[8];
    std::snprintf(text, sizeof text, control ? "\\u%04x" : "\\x%02X", code);
    return text;
}

std::string controlEscape(wchar_t unit) {
    switch (unit) {
        case L'\n':
            return "\\n";
        case L'\t':
            return "\\t";
        case L'\r':
            return "\\r";
        default:
            return hexEscape(true, static_cast<unsigned>(unit));
    }
}

// The escape for one code point; empty when it shows as it is. Text already shown by the rule
// keeps its backslashes.
std::string escapeOf(char32_t cp, bool alreadyShown) {
    if (cp == U'\\' && !alreadyShown) return "\\\\";
    if (cp < 0x100 && isControl(static_cast<wchar_t>(cp)))
        return controlEscape(static_cast<wchar_t>(cp));
    if (utf8::isCarriedByte(cp)) return hexEscape(false, static_cast<unsigned>(cp - 0xDC00));
    return "";
}

// Most texts need no escape and are converted whole; a surrogate takes the careful way, as it
// may carry a byte.
bool isPlain(const ZString& text, bool alreadyShown) {
    return std::none_of(text.begin(), text.end(), [alreadyShown](wchar_t unit) {
        return (unit == L'\\' && !alreadyShown) || isControl(unit) ||
               (unit >= 0xD800 && unit <= 0xDFFF);
    });
}

std::string escaped(const ZString& text, bool alreadyShown) {
    if (isPlain(text, alreadyShown)) return text.toUtf8();
    std::string out;
    std::size_t runStart = 0;
    for (std::size_t pos = 0; pos < text.size();) {
        std::size_t start = pos;
        std::string escape =
            escapeOf(utf16::codePointAt(text.data(), text.size(), pos), alreadyShown);
        if (escape.empty()) continue;
        out += ZString(text.substr(runStart, start - runStart)).toUtf8() + escape;
        runStart = pos;
    }
    return out + ZString(text.substr(runStart)).toUtf8();
}

}  // namespace

std::string printable(const ZString& text) {
    return escaped(text, false);
}

std::string printableFileName(const std::string& bytes) {
    return printable(ZString::fromFileName(bytes));
}

std::string quoted(const ZString& text) {
    return "\"" + printable(text) + "\"";
}

std::string jsonText(const ZString& text) {
    return printable(text);
}

std::string printableMessage(const std::string& utf8) {
    return escaped(ZString::fromUtf8(utf8), true);
}
