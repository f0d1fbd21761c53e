#pragma once

// Characters of XML and HTML text that markup would misread, written as references.
#include <string>

namespace markup {

/// Appends c as markup text: '&', '<', '>' as references; in an attribute also '"', tab and line
/// feed, which a reader would otherwise change; a carriage return always, which readers drop.
inline void appendEscaped(std::string& out, char c, bool attribute) {
    switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += attribute ? "&quot;" : "\"";
            break;
        case '\r':
            out += "&#13;";
            break;
        case '\t':
            out += attribute ? "&#9;" : "\t";
            break;
        case '\n':
            out += attribute ? "&#10;" : "\n";
            break;
        default:
            out.push_back(c);
    }
}

}  // namespace markup
