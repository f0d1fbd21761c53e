// The resource compiler: turns the STRINGTABLE blocks of a .rc file (UTF-8) into the C++ source
// of a string table (NkStringTable.h). Ids are numbers or names given by #define; strings take
// the escapes \n \t \r \\ \" \0 \xHHHH and "" for a quote. Other resource statements are refused.
#include <cctype>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "HexDigit.h"
#include "Utf8.h"

namespace {

struct Failure {
    std::string message;
};

class Parser {
  public:
    Parser(std::string text, std::string name) : m_text(std::move(text)), m_name(std::move(name)) {}

    std::map<unsigned, std::u16string> parse() {
        while (skipSpace(), m_pos < m_text.size()) {
            if (peek() == '#') {
                directive();
                continue;
            }
            std::string word = identifier();
            if (word != "STRINGTABLE") fail("expected STRINGTABLE, found \"" + word + "\"");
            stringTable();
        }
        return m_strings;
    }

  private:
    [[noreturn]] void fail(const std::string& message) const {
        throw Failure{m_name + ":" + std::to_string(m_line) + ": " + message};
    }

    char peek() const { return m_pos < m_text.size() ? m_text[m_pos] : '\0'; }

    char take() {
        char c = peek();
        if (c == '\n') ++m_line;
        ++m_pos;
        return c;
    }

    void skipSpace() {
        while (m_pos < m_text.size()) {
            if (std::isspace(static_cast<unsigned char>(peek()))) {
                take();
            } else if (m_text.compare(m_pos, 2, "//") == 0) {
                while (m_pos < m_text.size() && peek() != '\n') take();
            } else if (m_text.compare(m_pos, 2, "/*") == 0) {
                std::size_t end = m_text.find("*/", m_pos + 2);
                if (end == std::string::npos) fail("unterminated comment");
                while (m_pos < end + 2) take();
            } else {
                return;
            }
        }
    }

    std::string identifier() {
        std::string word;
        while (std::isalnum(static_cast<unsigned char>(peek())) || peek() == '_') word += take();
        if (word.empty()) fail(std::string("unexpected character '") + peek() + "'");
        return word;
    }

    void directive() {
        std::size_t end = m_text.find('\n', m_pos);
        std::istringstream line(m_text.substr(m_pos, end - m_pos));
        std::string keyword, name, value;
        line >> keyword >> name >> value;
        if (keyword == "#define") {
            if (name.empty() || value.empty()) fail("#define needs a name and a number");
            m_defines[name] = number(value);
        } else if (keyword != "#include" && keyword != "#pragma") {
            fail("unsupported directive " + keyword);
        }
        while (m_pos < m_text.size() && peek() != '\n') take();
    }

    unsigned number(const std::string& text) const {
        if (text.empty() || !std::isdigit(static_cast<unsigned char>(text[0]))) {
            auto found = m_defines.find(text);
            if (found == m_defines.end()) fail("unknown id " + text);
            return found->second;
        }
        std::size_t used = 0;
        unsigned long value = std::stoul(text, &used, 0);
        if (used != text.size() || value > 0xFFFF) fail("bad id " + text);
        return static_cast<unsigned>(value);
    }

    void stringTable() {
        skipSpace();
        while (peek() != '{' && identifierAhead() && upcoming() != "BEGIN")
            identifier(), skipSpace();
        if (peek() == '{')
            take();
        else if (identifier() != "BEGIN")
            fail("expected BEGIN");
        while (true) {
            skipSpace();
            if (peek() == '}') {
                take();
                return;
            }
            std::string id = identifier();
            if (id == "END") return;
            unsigned value = number(id);
            skipSpace();
            if (peek() == ',') take(), skipSpace();
            int line = m_line;
            std::u16string text = quoted();
            if (!m_strings.emplace(value, std::move(text)).second) {
                m_line = line;
                fail("duplicate string id " + std::to_string(value));
            }
        }
    }

    bool identifierAhead() const { return std::isalpha(static_cast<unsigned char>(peek())) != 0; }

    std::string upcoming() const {
        std::size_t end = m_pos;
        while (end < m_text.size() &&
               (std::isalnum(static_cast<unsigned char>(m_text[end])) || m_text[end] == '_'))
            ++end;
        return m_text.substr(m_pos, end - m_pos);
    }

    std::u16string quoted() {
        if (take() != '"') fail("expected a string in double quotes");
        std::string bytes;
        std::u16string out;
        while (true) {
            if (m_pos >= m_text.size()) fail("unterminated string");
            char c = take();
            if (c == '"') {
                if (peek() != '"') break;
                bytes += take();
            } else if (c == '\\') {
                escape(bytes, out);
            } else if (c == '\n') {
                fail("line break inside a string");
            } else {
                bytes += c;
            }
        }
        flush(bytes, out);
        return out;
    }

    void escape(std::string& bytes, std::u16string& out) {
        char c = take();
        switch (c) {
            case 'n':
                bytes += '\n';
                return;
            case 't':
                bytes += '\t';
                return;
            case 'r':
                bytes += '\r';
                return;
            case '0':
                bytes += '\0';
                return;
            case '\\':
                bytes += '\\';
                return;
            case '"':
                bytes += '"';
                return;
            case 'x': {
                flush(bytes, out);
                unsigned unit = 0;
                for (int i = 0; i < 4; ++i) {
                    int digit = hexDigitValue(static_cast<unsigned char>(take()));
                    if (digit < 0) fail("\\x needs four hex digits");
                    unit = unit * 16 + static_cast<unsigned>(digit);
                }
                out.push_back(static_cast<char16_t>(unit));
                return;
            }
            default:
                fail(std::string("unknown escape \\") + c);
        }
    }

    // Appends the UTF-8 bytes gathered so far as UTF-16 code units; overlong forms, surrogates
    // and code points past U+10FFFF are no UTF-8.
    void flush(std::string& bytes, std::u16string& out) const {
        for (std::size_t i = 0; i < bytes.size();) {
            char32_t cp = 0;
            if (!utf8::decode(bytes.data(), bytes.size(), i, cp)) fail("the file is not UTF-8");
            if (cp > 0xFFFF) {
                cp -= 0x10000;
                out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
                out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
            } else {
                out.push_back(static_cast<char16_t>(cp));
            }
        }
        bytes.clear();
    }

    std::string m_text;
    std::string m_name;
    std::size_t m_pos = 0;
    int m_line = 1;
    std::map<std::string, unsigned> m_defines;
    std::map<unsigned, std::u16string> m_strings;
};

std::string literal(const std::u16string& text) {
    std::string out = "L\"";
    for (char16_t unit : text) {
        if (unit >= 0x20 && unit < 0x7F && unit != '"' && unit != '\\' && unit != '?') {
            out += static_cast<char>(unit);
        } else {
            char escaped[16];
            std::snprintf(escaped, sizeof escaped, "\" L\"\\x%04x\" L\"",
                          static_cast<unsigned>(unit));
            out += escaped;
        }
    }
    return out + "\"";
}

std::string source(const std::map<unsigned, std::u16string>& strings) {
    std::string out =
        "// Written by nkrc from the module's .rc source.\n"
        "#include \"NkExport.h\"\n#include \"NkStringTable.h\"\n\n"
        "extern \"C\" {\n"
        "NK_EXPORT extern const NkStringResource NkStringTable[];\n"
        "NK_EXPORT extern const unsigned NkStringTableSize;\n"
        "const NkStringResource NkStringTable[] = {\n";
    for (const auto& [id, text] : strings)
        out += "    {" + std::to_string(id) + ", " + literal(text) + ", " +
               std::to_string(text.size()) + "},\n";
    if (strings.empty()) out += "    {0, L\"\", 0},\n";
    out += "};\nconst unsigned NkStringTableSize = " + std::to_string(strings.size()) + ";\n}\n";
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: nkrc INPUT.rc OUTPUT.cpp\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "%s: cannot open\n", argv[1]);
        return 1;
    }
    std::ostringstream text;
    text << in.rdbuf();
    try {
        std::string generated = source(Parser(text.str(), argv[1]).parse());
        std::ofstream out(argv[2], std::ios::binary);
        out << generated;
        if (!out) throw Failure{std::string(argv[2]) + ": cannot write"};
    } catch (const Failure& failure) {
        std::fprintf(stderr, "%s\n", failure.message.c_str());
        return 1;
    }
    return 0;
}
