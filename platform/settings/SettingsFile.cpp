#include "SettingsFile.h"

#include <expat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "ZBaseException.h"

namespace settings_file {

using settings_tree::Node;
using settings_tree::Setting;

namespace {

constexpr char kRoot[] = "settings";
constexpr char kNode[] = "node";
constexpr char kSetting[] = "setting";
constexpr char kValue[] = "value";
// A text that XML cannot carry (control characters, unpaired surrogates) is written as hex
// digits of its UTF-16 code units, four per unit.
constexpr char kValue16[] = "value16";
constexpr char kName16[] = "name16";

[[noreturn]] void fail(const std::string& message) {
    throw ZBaseException(ZString::fromUtf8(message));
}

// ---- reading ----

enum class Element { Settings, Node, Setting, Value, Value16 };

class Reader {
  public:
    Reader(std::string name) : m_name(std::move(name)), m_parser(XML_ParserCreate("UTF-8")) {
        if (!m_parser) fail(m_name + ": out of memory");
        XML_SetUserData(m_parser, this);
        XML_SetElementHandler(m_parser, &Reader::onStart, &Reader::onEnd);
        XML_SetCharacterDataHandler(m_parser, &Reader::onText);
        XML_SetStartDoctypeDeclHandler(m_parser, &Reader::onDoctype);
    }
    ~Reader() { XML_ParserFree(m_parser); }
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    void feed(const char* data, std::size_t size, bool last) {
        if (XML_Parse(m_parser, data, static_cast<int>(size), last) == XML_STATUS_OK) return;
        if (m_error.empty()) report(XML_ErrorString(XML_GetErrorCode(m_parser)));
        fail(m_error);
    }

    Node take() {
        if (!m_seenRoot) fail(m_name + ": no settings element");
        return std::move(m_root);
    }

  private:
    static void onStart(void* self, const XML_Char* name, const XML_Char** attributes) {
        static_cast<Reader*>(self)->start(name, attributes);
    }
    static void onEnd(void* self, const XML_Char*) { static_cast<Reader*>(self)->end(); }
    static void onText(void* self, const XML_Char* text, int length) {
        static_cast<Reader*>(self)->text(text, length);
    }
    static void onDoctype(void* self, const XML_Char*, const XML_Char*, const XML_Char*, int) {
        static_cast<Reader*>(self)->stop("document type declarations are not allowed");
    }

    void report(const std::string& message) {
        m_error = m_name + ":" + std::to_string(XML_GetCurrentLineNumber(m_parser)) + ":" +
                  std::to_string(XML_GetCurrentColumnNumber(m_parser) + 1) + ": " + message;
    }

    void stop(const std::string& message) {
        if (!m_error.empty()) return;
        report(message);
        XML_StopParser(m_parser, XML_FALSE);
    }

    bool stopped() const { return !m_error.empty(); }

    void start(const char* name, const char** attributes) {
        if (stopped()) return;
        if (m_open.size() >= settings_tree::kMaxDepth)
            return stop("nested deeper than " + std::to_string(settings_tree::kMaxDepth));
        Element parent = m_open.empty() ? Element::Value : m_open.back();
        if (m_open.empty()) {
            if (std::strcmp(name, kRoot) != 0)
                return stop(std::string("root element must be <") + kRoot + ">");
            if (!noAttributes(attributes)) return;
            m_seenRoot = true;
            m_nodes.push_back(&m_root);
            m_open.push_back(Element::Settings);
        } else if (std::strcmp(name, kNode) == 0 &&
                   (parent == Element::Settings || parent == Element::Node)) {
            startNode(attributes);
        } else if (std::strcmp(name, kSetting) == 0 &&
                   (parent == Element::Settings || parent == Element::Node)) {
            startSetting(attributes);
        } else if (parent == Element::Setting && std::strcmp(name, kValue) == 0) {
            if (noAttributes(attributes)) openValue(Element::Value);
        } else if (parent == Element::Setting && std::strcmp(name, kValue16) == 0) {
            if (noAttributes(attributes)) openValue(Element::Value16);
        } else {
            stop(std::string("unexpected element <") + name + ">");
        }
    }

    bool noAttributes(const char** attributes) {
        if (attributes[0] == nullptr) return true;
        stop(std::string("unexpected attribute ") + attributes[0]);
        return false;
    }

    // The name of a node or setting from its name or name16 attribute; false after stop.
    bool nameAttribute(const char* attribute, const char* value, std::wstring& name, bool& seen) {
        bool plain = std::strcmp(attribute, "name") == 0;
        if (!plain && std::strcmp(attribute, kName16) != 0) return false;
        if (seen) {
            stop("more than one name");
            return true;
        }
        seen = true;
        if (plain)
            name = ZString::fromUtf8(value);
        else if (!decodeHex(value, name))
            stop(std::string(kName16) + " must be hex digits, four per code unit");
        if (!stopped() && name.empty()) stop("empty name");
        if (!stopped() && name.find(L'.') != std::wstring::npos)
            stop("a name must not contain a dot");
        return true;
    }

    void startNode(const char** attributes) {
        std::wstring name;
        bool seen = false;
        for (int i = 0; attributes[i] && !stopped(); i += 2)
            if (!nameAttribute(attributes[i], attributes[i + 1], name, seen))
                stop(std::string("unexpected attribute ") + attributes[i]);
        if (stopped()) return;
        if (!seen) return stop("node without a name");
        auto& children = m_nodes.back()->nodes;
        auto found = children.find(name);
        if (found == children.end())
            found = children.emplace(std::move(name), std::make_unique<Node>()).first;
        m_nodes.push_back(found->second.get());
        m_open.push_back(Element::Node);
    }

    void startSetting(const char** attributes) {
        std::wstring name;
        bool seen = false;
        const char* type = nullptr;
        for (int i = 0; attributes[i] && !stopped(); i += 2) {
            if (nameAttribute(attributes[i], attributes[i + 1], name, seen)) continue;
            if (std::strcmp(attributes[i], "type") == 0)
                type = attributes[i + 1];
            else
                stop(std::string("unexpected attribute ") + attributes[i]);
        }
        if (stopped()) return;
        if (!seen) return stop("setting without a name");
        if (!type) return stop("setting without a type");
        bool isUInt = std::strcmp(type, "DS_UINT") == 0;
        if (!isUInt && std::strcmp(type, "DS_STRING") != 0)
            return stop(std::string("unknown type ") + type);
        Setting& setting = m_nodes.back()->settings[std::move(name)];
        setting.isUInt = isUInt;
        setting.values.clear();
        m_setting = &setting;
        m_open.push_back(Element::Setting);
    }

    void openValue(Element kind) {
        m_text.clear();
        m_open.push_back(kind);
    }

    void end() {
        if (stopped()) return;
        Element closing = m_open.back();
        m_open.pop_back();
        if (closing == Element::Node || closing == Element::Settings) m_nodes.pop_back();
        if (closing == Element::Value || closing == Element::Value16) endValue(closing);
    }

    void endValue(Element kind) {
        std::wstring value;
        if (kind == Element::Value)
            value = ZString::fromUtf8(m_text);
        else if (!decodeHex(m_text, value))
            return stop(std::string(kValue16) + " must be hex digits, four per code unit");
        unsigned number = 0;
        if (m_setting->isUInt && !ZString(value).get(number))
            return stop("value is not an unsigned 32-bit number");
        m_setting->values.push_back(std::move(value));
    }

    void text(const char* data, int length) {
        if (stopped()) return;
        Element inside = m_open.empty() ? Element::Settings : m_open.back();
        if (inside == Element::Value || inside == Element::Value16) {
            m_text.append(data, static_cast<std::size_t>(length));
            return;
        }
        for (int i = 0; i < length; ++i)
            if (!std::strchr(" \t\r\n", data[i])) return stop("text outside a value");
    }

    static bool decodeHex(const std::string& hex, std::wstring& out) {
        if (hex.size() % 4 != 0) return false;
        out.clear();
        for (std::size_t i = 0; i < hex.size(); i += 4) {
            unsigned unit = 0;
            for (std::size_t k = i; k < i + 4; ++k) {
                int digit = hexDigit(hex[k]);
                if (digit < 0) return false;
                unit = unit * 16 + static_cast<unsigned>(digit);
            }
            out.push_back(static_cast<wchar_t>(unit));
        }
        return true;
    }

    static int hexDigit(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }

    std::string m_name;
    XML_Parser m_parser;
    std::string m_error;
    Node m_root;
    bool m_seenRoot = false;
    std::vector<Element> m_open;
    std::vector<Node*> m_nodes;
    Setting* m_setting = nullptr;
    std::string m_text;
};

// ---- writing ----

bool isXmlChar(char32_t cp) {
    return cp == 0x9 || cp == 0xA || cp == 0xD || (cp >= 0x20 && cp <= 0xD7FF) ||
           (cp >= 0xE000 && cp <= 0xFFFD) || (cp >= 0x10000 && cp <= 0x10FFFF);
}

bool representable(const std::wstring& text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t unit = static_cast<char32_t>(text[i]);
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            if (i + 1 >= text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) return false;
            ++i;
        } else if (!isXmlChar(unit)) {
            return false;
        }
    }
    return true;
}

void appendHex(std::string& out, const std::wstring& text) {
    static const char kDigits[] = "0123456789abcdef";
    for (wchar_t unit : text)
        for (int shift = 12; shift >= 0; shift -= 4) out.push_back(kDigits[(unit >> shift) & 0xF]);
}

void appendEscaped(std::string& out, const std::wstring& text, bool attribute) {
    for (char c : ZString(text).toUtf8()) {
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
}

void appendName(std::string& out, const std::wstring& name) {
    if (representable(name)) {
        out += " name=\"";
        appendEscaped(out, name, true);
    } else {
        out += " name16=\"";
        appendHex(out, name);
    }
    out += '"';
}

void indent(std::string& out, std::size_t depth) {
    out.append(2 * depth, ' ');
}

void appendSetting(std::string& out, const std::wstring& name, const Setting& setting,
                   std::size_t depth) {
    indent(out, depth);
    out += "<setting";
    appendName(out, name);
    out += setting.isUInt ? " type=\"DS_UINT\">\n" : " type=\"DS_STRING\">\n";
    for (const std::wstring& value : setting.values) {
        indent(out, depth + 1);
        if (representable(value)) {
            out += "<value>";
            appendEscaped(out, value, false);
            out += "</value>\n";
        } else {
            out += "<value16>";
            appendHex(out, value);
            out += "</value16>\n";
        }
    }
    indent(out, depth);
    out += "</setting>\n";
}

void appendContent(std::string& out, const Node& node, std::size_t depth);

void appendNode(std::string& out, const std::wstring& name, const Node* node, std::size_t depth) {
    indent(out, depth);
    out += "<node";
    appendName(out, name);
    if (!node || (node->nodes.empty() && node->settings.empty())) {
        out += "/>\n";
        return;
    }
    out += ">\n";
    appendContent(out, *node, depth + 1);
    indent(out, depth);
    out += "</node>\n";
}

void appendContent(std::string& out, const Node& node, std::size_t depth) {
    for (const auto& [name, setting] : node.settings) appendSetting(out, name, setting, depth);
    for (const auto& [name, child] : node.nodes) appendNode(out, name, child.get(), depth);
}

}  // namespace

Node parseText(const std::string& text, const std::string& name) {
    Reader reader(name);
    reader.feed(text.data(), text.size(), true);
    return reader.take();
}

Node parse(const std::string& fileName) {
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(fileName.c_str(), "rb"), &std::fclose);
    if (!file) fail(fileName + ": cannot open: " + std::strerror(errno));
    Reader reader(fileName);
    char buffer[1 << 16];
    while (true) {
        std::size_t got = std::fread(buffer, 1, sizeof buffer, file.get());
        if (std::ferror(file.get())) fail(fileName + ": cannot read: " + std::strerror(errno));
        bool last = got < sizeof buffer;
        reader.feed(buffer, got, last);
        if (last) return reader.take();
    }
}

std::string format(const Node& root, std::wstring_view nodePath) {
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<settings>\n";
    std::vector<std::wstring_view> path = settings_tree::splitPath(nodePath);
    if (path.empty()) {
        appendContent(out, root, 1);
    } else {
        for (std::size_t depth = 0; depth + 1 < path.size(); ++depth) {
            indent(out, depth + 1);
            out += "<node";
            appendName(out, std::wstring(path[depth]));
            out += ">\n";
        }
        appendNode(out, std::wstring(path.back()), settings_tree::findNode(root, nodePath),
                   path.size());
        for (std::size_t depth = path.size() - 1; depth > 0; --depth) {
            indent(out, depth);
            out += "</node>\n";
        }
    }
    out += "</settings>\n";
    return out;
}

}  // namespace settings_file
