// Text for the terminal, with control characters and bytes that are not UTF-8 escaped.
#include "Printable.h"

#include <algorithm>
#include <cstdio>

namespace {

bool isControl(wchar_t unit) {
    return unit < 0x20 || (unit >= 0x7F && unit <= 0x9F);
}

std::string escaped(wchar_t unit) {
    switch (unit) {
        case L'\n':
            return "\\n";
        case L'\t':
            return "\\t";
        case L'\r':
            return "\\r";
        default: {
            char code[8];
            std::snprintf(code, sizeof code, "\\u%04x", static_cast<unsigned>(unit));
            return code;
        }
    }
}

}  // namespace

std::string printable(const ZString& text) {
    ZString shown = text.withEscapedBytes();
    if (std::none_of(shown.begin(), shown.end(), isControl)) return shown.toUtf8();
    std::string out;
    ZString run;
    for (wchar_t unit : shown) {
        if (!isControl(unit)) {
            run.push_back(unit);
            continue;
        }
        out += run.toUtf8() + escaped(unit);
        run.clear();
    }
    return out + run.toUtf8();
}

std::string jsonText(const ZString& text) {
    return text.withEscapedBytes().toUtf8();
}

std::string quoted(const ZString& text) {
    return "\"" + printable(text) + "\"";
}
