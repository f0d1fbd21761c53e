// libxml2's SAX2 events into the tree builder, and what leaves a text to the Expat reader.
#include "SettingsQuickParse.h"

#include <dlfcn.h>
#include <expat.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <limits>
#include <vector>

#include "LibraryFunction.h"
#include "SettingsBuilder.h"

namespace settings_file {

namespace {

// The functions of libxml2 in use, bound when the first long text is parsed.
struct Libxml2 {
    decltype(&xmlInitParser) initParser = nullptr;
    decltype(&xmlCreateMemoryParserCtxt) memoryParserCtxt = nullptr;
    decltype(&xmlCreateIOParserCtxt) piecesParserCtxt = nullptr;
    decltype(&xmlFreeParserCtxt) freeParserCtxt = nullptr;
    decltype(&xmlCtxtUseOptions) useOptions = nullptr;
    decltype(&xmlParseDocument) parseDocument = nullptr;
    decltype(&xmlStopParser) stopParser = nullptr;

    bool loaded() const {
        return initParser && memoryParserCtxt && piecesParserCtxt && freeParserCtxt && useOptions &&
               parseDocument && stopParser;
    }
};

const Libxml2& libxml2() {
    static const Libxml2 functions = [] {
        Libxml2 made;
        if (void* library = dlopen(NK_LIBXML2_SONAME, RTLD_NOW | RTLD_LOCAL)) {
            bindLibraryFunction(library, "xmlInitParser", made.initParser);
            bindLibraryFunction(library, "xmlCreateMemoryParserCtxt", made.memoryParserCtxt);
            bindLibraryFunction(library, "xmlCreateIOParserCtxt", made.piecesParserCtxt);
            bindLibraryFunction(library, "xmlFreeParserCtxt", made.freeParserCtxt);
            bindLibraryFunction(library, "xmlCtxtUseOptions", made.useOptions);
            bindLibraryFunction(library, "xmlParseDocument", made.parseDocument);
            bindLibraryFunction(library, "xmlStopParser", made.stopParser);
        }
        if (made.loaded()) made.initParser();
        return made;
    }();
    return functions;
}

// No network, no limits on long names and large files, and the bytes read as UTF-8 whatever the
// declaration says, as the Expat reader reads them.
constexpr int kOptions = XML_PARSE_NONET | XML_PARSE_HUGE | XML_PARSE_IGNORE_ENC;

// Where the text begins past UTF-8's byte-order mark.
std::size_t afterByteOrderMark(std::string_view text) {
    return text.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
}

// Only UTF-8 without a byte-order mark or with UTF-8's: libxml2 would read UTF-16 and UCS-4 from
// their first bytes, where the Expat reader refuses them.
bool startsAsUtf8(std::string_view text) {
    std::size_t at = afterByteOrderMark(text);
    if (text.size() < at + 2) return false;
    char first = text[at];
    bool opens = first == '<' || first == ' ' || first == '\t' || first == '\r' || first == '\n';
    return opens && text[at + 1] != '\0';
}

// libxml2 lets a declaration pass that Expat refuses (no blank before standalone after an encoding
// it takes for UTF-8), so Expat judges the declaration on its own first: it reports a fault of one
// as soon as it has read it.
bool declarationPassesExpat(std::string_view text) {
    std::size_t at = afterByteOrderMark(text);
    if (text.substr(at, 5) != "<?xml") return true;
    std::size_t end = text.find("?>", at);
    if (end == std::string_view::npos) return false;
    XML_Parser parser = XML_ParserCreate("UTF-8");
    if (!parser) return false;
    bool passes = XML_Parse(parser, text.data(), int(end + 2), XML_FALSE) == XML_STATUS_OK;
    XML_ParserFree(parser);
    return passes;
}

// The text for libxml2 in pieces, as much as it asks for at a time, into a buffer of its own that
// stays small: a copy of the whole text costs as much memory again, and a page fault for each of
// its pages. libxml2 reads a token that spans pieces a character at a time, though, and gives a
// long text in as many calls as pieces, so a text that goes on for kLongToken bytes without a tag
// is given up on, to be read from a copy.
class Pieces {
  public:
    explicit Pieces(std::string_view text) : m_rest(text) {}

    static int give(void* self, char* buffer, int room) {
        return static_cast<Pieces*>(self)->give(buffer, std::size_t(room));
    }
    void sawTag() { m_sinceTag = 0; }
    bool givenAll() const { return m_rest.empty(); }
    bool tokenTooLong() const { return m_tokenTooLong; }

  private:
    static constexpr std::size_t kLongToken = std::size_t(256) << 10;

    int give(char* buffer, std::size_t room) {
        if (m_sinceTag >= kLongToken) {
            m_tokenTooLong = true;
            return -1;
        }
        std::size_t count = std::min(m_rest.size(), room);
        std::memcpy(buffer, m_rest.data(), count);
        m_rest.remove_prefix(count);
        m_sinceTag += count;
        return int(count);
    }

    std::string_view m_rest;
    std::size_t m_sinceTag = 0;
    bool m_tokenTooLong = false;
};

// One parse. Each event goes to the builder; the first that the Expat reader might judge
// otherwise stops libxml2 and leaves the text to that reader.
class QuickReader {
  public:
    /// pieces: where libxml2 takes the text from, when not from a copy of it whole.
    QuickReader(const Libxml2& library, xmlParserCtxtPtr context, Pieces* pieces)
        : m_library(library), m_context(context), m_pieces(pieces) {
        std::memset(context->sax, 0, sizeof *context->sax);
        xmlSAXHandler& sax = *context->sax;
        sax.initialized = XML_SAX2_MAGIC;
        sax.startElementNs = &QuickReader::onStart;
        sax.endElementNs = &QuickReader::onEnd;
        sax.characters = &QuickReader::onText;
        sax.ignorableWhitespace = &QuickReader::onText;
        sax.cdataBlock = &QuickReader::onText;
        sax.internalSubset = &QuickReader::onSubset;
        sax.externalSubset = &QuickReader::onSubset;
        sax.processingInstruction = &QuickReader::onInstruction;
        sax.reference = &QuickReader::onReference;
        sax.serror = &QuickReader::onDiagnostic;
        context->userData = this;
    }

    std::optional<settings_tree::Node> parse() {
        bool wellFormed =
            m_library.parseDocument(m_context) == 0 && m_context->wellFormed && readToTheEnd();
        if (m_exception) std::rethrow_exception(m_exception);
        settings_tree::Node tree;
        if (!wellFormed || m_leftToExpat || m_builder.refused() || !m_builder.take(tree))
            return std::nullopt;
        return tree;
    }

  private:
    // libxml2 takes a null byte for the end of the text, where Expat refuses it.
    bool readToTheEnd() const {
        const xmlParserInputPtr input = m_context->input;
        return (!m_pieces || m_pieces->givenAll()) && input && input->cur == input->end;
    }

    static QuickReader& of(void* self) { return *static_cast<QuickReader*>(self); }

    // An exception of an event (memory running out) must not pass through libxml2's frames.
    template <typename Event>
    void handle(Event event) {
        if (m_leftToExpat) return;
        try {
            event(m_builder);
        } catch (...) {
            m_exception = std::current_exception();
            return leaveToExpat();
        }
        if (m_builder.refused()) leaveToExpat();
    }

    void sawTag() {
        if (m_pieces) m_pieces->sawTag();
    }

    void leaveToExpat() {
        m_leftToExpat = true;
        m_library.stopParser(m_context);
    }

    // Names go to the builder as they are, which refuses all but its own ASCII ones. A prefix or a
    // namespace declaration is what libxml2 would take from a name that Expat gives whole.
    static void onStart(void* self, const xmlChar* name, const xmlChar* prefix, const xmlChar*,
                        int namespaces, const xmlChar**, int count, int,
                        const xmlChar** attributes) {
        QuickReader& reader = of(self);
        reader.sawTag();
        if (prefix || namespaces) return reader.leaveToExpat();
        reader.handle([&](TreeBuilder& builder) {
            if (!reader.takeAttributes(attributes, count)) return reader.leaveToExpat();
            builder.start(reinterpret_cast<const char*>(name), reader.m_attributes.data());
        });
    }
    static void onEnd(void* self, const xmlChar*, const xmlChar*, const xmlChar*) {
        of(self).sawTag();
        of(self).handle([](TreeBuilder& builder) { builder.end(); });
    }
    static void onText(void* self, const xmlChar* text, int length) {
        auto* data = reinterpret_cast<const char*>(text);
        QuickReader& reader = of(self);
        if (reader.m_builder.passesAsLayout(data, std::size_t(length))) return;
        reader.handle([=](TreeBuilder& builder) { builder.text(data, std::size_t(length)); });
    }
    static void onSubset(void* self, const xmlChar*, const xmlChar*, const xmlChar*) {
        of(self).leaveToExpat();
    }
    static void onInstruction(void* self, const xmlChar*, const xmlChar*) {
        of(self).leaveToExpat();
    }
    static void onReference(void* self, const xmlChar*) { of(self).leaveToExpat(); }
    static void onDiagnostic(void* self, xmlErrorPtr) { of(self).leaveToExpat(); }

    // The attributes as the builder takes them: name and value pairs, each ended by a null byte,
    // then a null pointer. libxml2 gives each as five pointers: name, prefix, namespace, and the
    // value's start and end in its own buffer.
    bool takeAttributes(const xmlChar** attributes, int count) {
        m_values.clear();
        m_starts.clear();
        for (int i = 0; i < count; ++i) {
            const xmlChar** attribute = attributes + 5 * i;
            if (attribute[1]) return false;
            m_starts.push_back(m_values.size());
            if (!appendValue(reinterpret_cast<const char*>(attribute[3]),
                             reinterpret_cast<const char*>(attribute[4])))
                return false;
            m_values.push_back('\0');
        }
        m_attributes.clear();
        for (int i = 0; i < count; ++i) {
            m_attributes.push_back(reinterpret_cast<const char*>(attributes[5 * i]));
            m_attributes.push_back(m_values.data() + m_starts[std::size_t(i)]);
        }
        m_attributes.push_back(nullptr);
        return true;
    }

    // Without entity substitution libxml2 keeps an ampersand of a value as "&#38;", to be read
    // again by its tree; the value itself has a plain one. Any other ampersand is not understood.
    bool appendValue(const char* from, const char* end) {
        static constexpr char kAmpersand[] = "&#38;";
        constexpr std::size_t kLength = sizeof kAmpersand - 1;
        while (const void* found = std::memchr(from, '&', std::size_t(end - from))) {
            const char* at = static_cast<const char*>(found);
            if (std::size_t(end - at) < kLength || std::memcmp(at, kAmpersand, kLength) != 0)
                return false;
            m_values.append(from, at);
            m_values.push_back('&');
            from = at + kLength;
        }
        m_values.append(from, end);
        return true;
    }

    const Libxml2& m_library;
    xmlParserCtxtPtr m_context;
    Pieces* m_pieces;
    TreeBuilder m_builder;
    bool m_leftToExpat = false;
    std::exception_ptr m_exception;
    std::string m_values;
    std::vector<std::size_t> m_starts;
    std::vector<const char*> m_attributes;
};

// A parse with context, which it frees; nothing when libxml2 could not make one.
std::optional<settings_tree::Node> parseWith(const Libxml2& library, xmlParserCtxtPtr context,
                                             Pieces* pieces) {
    if (!context) return std::nullopt;
    struct Freed {
        const Libxml2& library;
        xmlParserCtxtPtr context;
        ~Freed() { library.freeParserCtxt(context); }
    } freed{library, context};
    library.useOptions(context, kOptions);
    return QuickReader(library, context, pieces).parse();
}

}  // namespace

bool quickParserLoaded() {
    return libxml2().loaded();
}

std::optional<settings_tree::Node> quickParse(std::string_view text) {
    if (text.size() > std::size_t(std::numeric_limits<int>::max()) || !startsAsUtf8(text) ||
        !declarationPassesExpat(text))
        return std::nullopt;
    const Libxml2& library = libxml2();
    if (!library.loaded()) return std::nullopt;
    Pieces pieces(text);
    std::optional<settings_tree::Node> tree =
        parseWith(library,
                  library.piecesParserCtxt(nullptr, nullptr, &Pieces::give, nullptr, &pieces,
                                           XML_CHAR_ENCODING_NONE),
                  &pieces);
    if (!pieces.tokenTooLong()) return tree;
    // A copy, since libxml2's buffers made in place of memory (2.9) lose their place.
    return parseWith(library, library.memoryParserCtxt(text.data(), int(text.size())), nullptr);
}

}  // namespace settings_file
