#include "SettingsFile.h"

#include <expat.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "SettingsBuilder.h"
#include "Utf16.h"
#include "ZBaseException.h"

namespace settings_file {

using settings_tree::Node;
using settings_tree::Setting;
using settings_tree::UnitsView;

namespace {

[[noreturn]] void fail(const std::string& message) {
    throw ZBaseException(ZString::fromUtf8(message));
}

// The file name for messages, a byte that is not UTF-8 shown as \xHH.
std::string shown(const std::string& fileName) {
    return ZString::fromFileName(fileName).withEscapedBytes().toUtf8();
}

// ---- reading ----

// Expat pieces: a file goes to Expat whole when it fits one piece, since Expat scans an
// unfinished token again with every further piece. Input of unknown size gets growing pieces.
constexpr std::size_t kFirstPiece = std::size_t(1) << 16;
constexpr std::size_t kMaxPiece = std::size_t(1) << 30;

// Expat, with the file format's rules on top.
class Reader {
  public:
    explicit Reader(std::string name)
        : m_name(std::move(name)), m_parser(XML_ParserCreate("UTF-8")) {
        if (!m_parser) fail(m_name + ": out of memory");
        XML_SetUserData(m_parser, this);
        XML_SetElementHandler(m_parser, &Reader::onStart, &Reader::onEnd);
        XML_SetCharacterDataHandler(m_parser, &Reader::onText);
        XML_SetStartDoctypeDeclHandler(m_parser, &Reader::onDoctype);
    }
    ~Reader() { XML_ParserFree(m_parser); }
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    // Room for size (at most kMaxPiece) bytes inside Expat, parsed by parseBuffer.
    char* buffer(std::size_t size) {
        void* room = XML_GetBuffer(m_parser, static_cast<int>(size));
        if (!room) fail(m_name + ": out of memory");
        return static_cast<char*>(room);
    }

    void parseBuffer(std::size_t size, bool last) {
        check(XML_ParseBuffer(m_parser, static_cast<int>(size), last));
    }

    void parse(std::string_view text) {
        do {
            std::size_t piece = std::min(text.size(), kMaxPiece);
            check(XML_Parse(m_parser, text.data(), static_cast<int>(piece), piece == text.size()));
            text.remove_prefix(piece);
        } while (!text.empty());
    }

    Node take() {
        Node tree;
        if (!m_builder.take(tree)) fail(m_name + ": no settings element");
        return tree;
    }

  private:
    static void onStart(void* self, const XML_Char* name, const XML_Char** attributes) {
        auto* reader = static_cast<Reader*>(self);
        reader->m_builder.start(name, attributes);
        reader->stopIfRefused();
    }
    static void onEnd(void* self, const XML_Char*) {
        auto* reader = static_cast<Reader*>(self);
        reader->m_builder.end();
        reader->stopIfRefused();
    }
    static void onText(void* self, const XML_Char* text, int length) {
        auto* reader = static_cast<Reader*>(self);
        reader->m_builder.text(text, static_cast<std::size_t>(length));
        reader->stopIfRefused();
    }
    static void onDoctype(void* self, const XML_Char*, const XML_Char*, const XML_Char*, int) {
        auto* reader = static_cast<Reader*>(self);
        reader->m_builder.refuse("document type declarations are not allowed");
        reader->stopIfRefused();
    }

    void check(XML_Status status) {
        if (status == XML_STATUS_OK) return;
        if (m_error.empty()) report(XML_ErrorString(XML_GetErrorCode(m_parser)));
        fail(m_error);
    }

    void report(const std::string& message) {
        m_error = m_name + ":" + std::to_string(XML_GetCurrentLineNumber(m_parser)) + ":" +
                  std::to_string(XML_GetCurrentColumnNumber(m_parser) + 1) + ": " + message;
    }

    void stopIfRefused() {
        if (!m_builder.refused() || !m_error.empty()) return;
        report(m_builder.refusal());
        XML_StopParser(m_parser, XML_FALSE);
    }

    std::string m_name;
    XML_Parser m_parser;
    std::string m_error;
    TreeBuilder m_builder;
};

class FileHandle {
  public:
    explicit FileHandle(const std::string& fileName)
        : m_fd(::open(fileName.c_str(), O_RDONLY | O_CLOEXEC)) {}
    ~FileHandle() {
        if (m_fd >= 0) ::close(m_fd);
    }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;

    int fd() const { return m_fd; }

  private:
    int m_fd;
};

// One byte more than a regular file holds, so that a single read also sees its end.
std::size_t firstPiece(int fd) {
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return kFirstPiece;
    return std::clamp(static_cast<std::size_t>(info.st_size) + 1, kFirstPiece, kMaxPiece);
}

// Fills buffer up to size bytes or to the end of the input; -1 on a read error.
ssize_t readFully(int fd, char* buffer, std::size_t size) {
    std::size_t got = 0;
    while (got < size) {
        ssize_t read = ::read(fd, buffer + got, size - got);
        if (read < 0 && errno == EINTR) continue;
        if (read < 0) return -1;
        if (read == 0) break;
        got += static_cast<std::size_t>(read);
    }
    return static_cast<ssize_t>(got);
}

// ---- writing ----

bool isXmlChar(char32_t cp) {
    return cp == 0x9 || cp == 0xA || cp == 0xD || (cp >= 0x20 && cp <= 0xD7FF) ||
           (cp >= 0xE000 && cp <= 0xFFFD) || (cp >= 0x10000 && cp <= 0x10FFFF);
}

bool representable(UnitsView text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t unit = text[i];
        if (utf16::isHighSurrogate(unit)) {
            if (i + 1 >= text.size() || !utf16::isLowSurrogate(text[i + 1])) return false;
            ++i;
        } else if (!isXmlChar(unit)) {
            return false;
        }
    }
    return true;
}

void appendHex(std::string& out, UnitsView text) {
    static const char kDigits[] = "0123456789abcdef";
    for (char16_t unit : text) {
        for (int shift = 12; shift >= 0; shift -= 4) out.push_back(kDigits[(unit >> shift) & 0xF]);
    }
}

void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    }
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
}

void appendEscaped(std::string& out, char c, bool attribute) {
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

// text is representable: its surrogates come in pairs.
void appendEscaped(std::string& out, UnitsView text, bool attribute) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t unit = text[i];
        if (unit < 0x80) {
            appendEscaped(out, static_cast<char>(unit), attribute);
        } else if (utf16::isHighSurrogate(unit)) {
            appendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (text[++i] - 0xDC00));
        } else {
            appendUtf8(out, unit);
        }
    }
}

void appendName(std::string& out, UnitsView name) {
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

void appendSetting(std::string& out, UnitsView name, const Setting& setting, std::size_t depth) {
    indent(out, depth);
    out += "<setting";
    appendName(out, name);
    out += setting.isUInt ? " type=\"DS_UINT\">\n" : " type=\"DS_STRING\">\n";
    setting.values.forEach([&out, depth](UnitsView value) {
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
    });
    indent(out, depth);
    out += "</setting>\n";
}

void appendContent(std::string& out, const Node& node, std::size_t depth);

void appendNode(std::string& out, UnitsView name, const Node* node, std::size_t depth) {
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
    reader.parse(text);
    return reader.take();
}

Node parse(const std::string& fileName) {
    FileHandle file(fileName);
    if (file.fd() < 0) fail(shown(fileName) + ": cannot open: " + std::strerror(errno));
    Reader reader(shown(fileName));
    for (std::size_t piece = firstPiece(file.fd());; piece = std::min(2 * piece, kMaxPiece)) {
        ssize_t got = readFully(file.fd(), reader.buffer(piece), piece);
        if (got < 0) fail(shown(fileName) + ": cannot read: " + std::strerror(errno));
        bool last = static_cast<std::size_t>(got) < piece;
        reader.parseBuffer(static_cast<std::size_t>(got), last);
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
            appendName(out, settings_tree::toUnits(path[depth]));
            out += ">\n";
        }
        appendNode(out, settings_tree::toUnits(path.back()),
                   settings_tree::findNode(root, nodePath), path.size());
        for (std::size_t depth = path.size() - 1; depth > 0; --depth) {
            indent(out, depth);
            out += "</node>\n";
        }
    }
    out += "</settings>\n";
    return out;
}

}  // namespace settings_file
