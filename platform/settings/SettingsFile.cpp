// The XML form of the store: reading a file through Expat with the format's rules, and writing
// a tree back.
#include "SettingsFile.h"

#include <expat.h>

#include <algorithm>
#include <exception>
#include <new>
#include <optional>

#include "FileBytes.h"
#include "Markup.h"
#include "SettingsBuilder.h"
#include "SettingsQuickParse.h"
#include "Utf16.h"
#include "Utf8.h"
#include "ZBaseException.h"
#include "ZSettingsFileDamage.h"
#include "ZSettingsPlaces.h"

namespace settings_file {

using settings_tree::Node;
using settings_tree::Setting;
using settings_tree::UnitsView;

namespace {

// Reading offers a long text to quickTree first; otherwise a Reader drives Expat, whose callbacks
// feed one TreeBuilder, and take() hands over the tree once the whole text has passed. Refusals,
// exceptions of handlers and Expat's own errors meet in Reader::check, which turns them into
// ZSettingsFileDamage or an out-of-memory ZBaseException. Writing goes through format, which
// appends to one string while appendContent and appendNode call each other down the tree. Names
// and values that XML cannot carry are written as hex under name16 and value16.
[[noreturn]] void fail(const std::string& message) {
    throw ZBaseException(ZString::fromUtf8(message));
}

// ---- reading ----

// Expat takes at most this much in one call; a file up to it goes in one piece, since Expat scans
// an unfinished token again with every further piece.
constexpr std::size_t kMaxPiece = std::size_t(1) << 30;

// Where Expat stands, for each node and setting the builder accepts, under the store's names.
class PlaceKeeper final : public PlaceLog {
  public:
    PlaceKeeper(XML_Parser parser, ZSettingsPlaces& places) : m_parser(parser), m_places(places) {}

    void node(std::size_t depth, UnitsView name) override {
        // Drops the paths of ended nodes at this depth and deeper. Top-level nodes have depth 1,
        // so for a node at depth 3 two paths stay, and back() is its parent's.
        m_paths.resize(depth - 1);
        ZString path = settings_tree::toZString(name);
        if (depth > 1) path = m_paths.back() + L"." + path;
        m_places.addNode(path, here());
        m_paths.push_back(std::move(path));
    }

    void setting(std::size_t depth, UnitsView name) override {
        // depth is the number of open nodes, 0 for a setting directly below the root. The path is
        // taken by depth and not with back(), since m_paths may still hold ended nodes.
        m_places.addSetting(depth == 0 ? ZString() : m_paths[depth - 1],
                            settings_tree::toZString(name), here());
    }

  private:
    ZSettingsPlaces::Place here() const {
        // Expat counts lines from 1 but columns from 0, hence the 1 added to the column alone.
        return {XML_GetCurrentLineNumber(m_parser), XML_GetCurrentColumnNumber(m_parser) + 1};
    }

    XML_Parser m_parser;
    ZSettingsPlaces& m_places;
    // The paths of the open nodes, and past them some left over from nodes already ended.
    std::vector<ZString> m_paths;
};

// Expat, with the file format's rules on top. An exception of a handler (memory running out) is
// kept, Expat stopped and the exception thrown again once Expat has returned: it must not pass
// through Expat's frames.
class Reader {
  public:
    explicit Reader(std::string name)
        : m_name(std::move(name)), m_parser(XML_ParserCreate("UTF-8")) {
        // The destructor does not run when the constructor throws, but with no parser there is
        // nothing to free.
        if (!m_parser) outOfMemory();
        XML_SetUserData(m_parser, this);
        XML_SetElementHandler(m_parser, &Reader::onStart, &Reader::onEnd);
        XML_SetCharacterDataHandler(m_parser, &Reader::onText);
        XML_SetStartDoctypeDeclHandler(m_parser, &Reader::onDoctype);
    }
    ~Reader() { XML_ParserFree(m_parser); }
    // Expat keeps this object's address as its user data, and the destructor frees the parser: a
    // copy would free it twice, and its events would still go to the first object.
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    void parse(std::string_view text) {
        // The body runs once even for an empty text, so that Expat gets its final call and reports
        // the missing element. A text of 2.5 GiB goes in pieces of 1, 1 and 0.5 GiB, and only the
        // last is marked final.
        do {
            std::size_t piece = std::min(text.size(), kMaxPiece);
            check(XML_Parse(m_parser, text.data(), static_cast<int>(piece), piece == text.size()));
            text.remove_prefix(piece);
        } while (!text.empty());
    }

    // Room in Expat's own buffer, so that a file read into it is not copied once more.
    char* room(std::size_t size) { return static_cast<char*>(XML_GetBuffer(m_parser, int(size))); }

    // Parses the first size bytes of the buffer that room gave, as the only and final piece; the
    // bytes must be in it by then.
    void parseRoom(std::size_t size) {
        check(XML_ParseBuffer(m_parser, static_cast<int>(size), XML_TRUE));
    }

    // To be called before parsing, or the nodes already passed have no place. The builder gets a
    // pointer into this Reader, which therefore has to stay where it is.
    void keepPlaces(ZSettingsPlaces& places) {
        m_placeKeeper.emplace(m_parser, places);
        m_builder.logPlaces(&*m_placeKeeper);
    }

    Node take() {
        Node tree;
        // Parsing is over here, so the place named is where Expat ended.
        if (!m_builder.take(tree)) damaged("no settings element");
        return tree;
    }

  private:
    template <typename Event>
    static void handle(void* self, Event event) {
        auto* reader = static_cast<Reader*>(self);
        // Expat may still deliver an event after it was told to stop, such as the end of an empty
        // element. Skipping it keeps the first exception.
        if (reader->m_exception) return;
        try {
            event(reader->m_builder);
        } catch (...) {
            reader->m_exception = std::current_exception();
            // XML_FALSE makes the stop final: the parse call returns an error instead of a
            // suspended state, and check then finds the exception.
            XML_StopParser(reader->m_parser, XML_FALSE);
            return;
        }
        reader->stopIfRefused();
    }
    static void onStart(void* self, const XML_Char* name, const XML_Char** attributes) {
        handle(self, [=](TreeBuilder& builder) { builder.start(name, attributes); });
    }
    static void onEnd(void* self, const XML_Char*) {
        handle(self, [](TreeBuilder& builder) { builder.end(); });
    }
    // Indentation, most of the text, passes before the checks around the other events, with no
    // frame to set up for them.
    static void onText(void* self, const XML_Char* text, int length) {
        auto* reader = static_cast<Reader*>(self);
        if (!reader->m_builder.passesAsLayout(text, std::size_t(length)))
            onOtherText(self, text, length);
    }
    [[gnu::noinline]] static void onOtherText(void* self, const XML_Char* text, int length) {
        handle(self,
               [=](TreeBuilder& builder) { builder.text(text, static_cast<std::size_t>(length)); });
    }
    static void onDoctype(void* self, const XML_Char*, const XML_Char*, const XML_Char*, int) {
        // Expat calls this before it reads the internal subset, so the stop that follows the
        // refusal comes ahead of the declarations in there.
        handle(self, [](TreeBuilder& builder) {
            builder.refuse("document type declarations are not allowed");
        });
    }

    [[noreturn]] void outOfMemory() const { fail(m_name + ": out of memory"); }

    struct Place {
        unsigned long line;
        unsigned long column;
    };

    Place here() const {
        return {XML_GetCurrentLineNumber(m_parser), XML_GetCurrentColumnNumber(m_parser) + 1};
    }

    [[noreturn]] void damaged(const std::string& problem, Place place) const {
        throw ZSettingsFileDamage(ZString::fromUtf8(m_name), place.line, place.column,
                                  ZString::fromUtf8(problem));
    }
    [[noreturn]] void damaged(const std::string& problem) const { damaged(problem, here()); }

    // The order matters: after a stop by a handler Expat itself knows only that it was aborted.
    // The kept exception and the builder's refusal are therefore looked at before Expat's error
    // code, which speaks only for faults Expat found.
    void check(XML_Status status) {
        if (m_exception) rethrow();
        if (status == XML_STATUS_OK) return;
        if (m_refusedAt) damaged(m_builder.refusal(), *m_refusedAt);
        XML_Error error = XML_GetErrorCode(m_parser);
        if (error == XML_ERROR_NO_MEMORY) outOfMemory();
        damaged(XML_ErrorString(error));
    }

    // Only std::bad_alloc is translated; another exception leaves as it was thrown.
    [[noreturn]] void rethrow() const {
        try {
            std::rethrow_exception(m_exception);
        } catch (const std::bad_alloc&) {
            outOfMemory();
        }
    }

    // The place is taken while Expat still stands at the refused event.
    void stopIfRefused() {
        // The first refusal keeps its place, even if Expat delivers another event after the stop.
        if (!m_builder.refused() || m_refusedAt) return;
        m_refusedAt = here();
        XML_StopParser(m_parser, XML_FALSE);
    }

    std::string m_name;
    XML_Parser m_parser;
    std::optional<Place> m_refusedAt;
    std::exception_ptr m_exception;
    TreeBuilder m_builder;
    std::optional<PlaceKeeper> m_placeKeeper;
};

// ---- writing ----

bool isXmlChar(char32_t cp) {
    // The characters XML 1.0 allows. Most control characters, surrogates, 0xFFFE and 0xFFFF are
    // outside, and not even a character reference could carry them.
    return cp == 0x9 || cp == 0xA || cp == 0xD || (cp >= 0x20 && cp <= 0xD7FF) ||
           (cp >= 0xE000 && cp <= 0xFFFD) || (cp >= 0x10000 && cp <= 0x10FFFF);
}

bool representable(UnitsView text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t unit = text[i];
        if (utf16::isHighSurrogate(unit)) {
            // A proper pair stands for 0x10000 or more, which is always allowed, so it needs no
            // further check. A lone low surrogate goes to isXmlChar and fails there.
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
        // Four digits for each unit, highest first, so that units need no separator: 0x001F
        // becomes 001f, and a lone surrogate 0xD800 becomes d800.
        for (int shift = 12; shift >= 0; shift -= 4) out.push_back(kDigits[(unit >> shift) & 0xF]);
    }
}

// text is representable: its surrogates come in pairs.
void appendEscaped(std::string& out, UnitsView text, bool attribute) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t unit = text[i];
        if (unit < 0x80) {
            markup::appendEscaped(out, static_cast<char>(unit), attribute);
        } else if (utf16::isHighSurrogate(unit)) {
            // Joins the pair and steps over its low half: 0xD83D 0xDE00 gives 0x10000 + 0xF400 +
            // 0x200 = 0x1F600.
            utf8::append(out, 0x10000 + ((unit - 0xD800) << 10) + (text[++i] - 0xDC00));
        } else {
            utf8::append(out, unit);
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
    // Closes whichever of the two attributes was opened above.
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
        // Decided for each value on its own, so one setting can hold both value and value16
        // elements.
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
    // node is null when format finds no node at its path; it is written like an empty one, so the
    // document still names it.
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
    // Settings come before sub-nodes, each in the order of their container.
    for (const auto& [name, setting] : node.settings) appendSetting(out, name, setting, depth);
    for (const auto& [name, child] : node.nodes) appendNode(out, name, child.get(), depth);
}

// The tree of a long text as libxml2 reads it, when it gives one; memory running out is told as
// the Expat reader tells it.
std::optional<Node> quickTree(std::string_view text, const std::string& name) {
    // An empty result here, as from quickParse, means that the Expat reader has to parse the text.
    if (text.size() < kQuickFrom) return std::nullopt;
    try {
        return quickParse(text);
    } catch (const std::bad_alloc&) {
        fail(name + ": out of memory");
    }
}

}  // namespace

Node parseText(std::string_view text, const std::string& name, ZSettingsPlaces* places) {
    if (!places)
        if (std::optional<Node> tree = quickTree(text, name)) return std::move(*tree);
    Reader reader(name);
    if (places) reader.keepPlaces(*places);
    reader.parse(text);
    return reader.take();
}

Node parseFile(const std::string& path, const std::string& name, file_bytes::Outcome& outcome,
               const std::function<void(std::string_view)>& read) {
    // Made before the file is read, since the file goes into this reader's buffer.
    Reader reader(name);
    std::string bytes;
    std::size_t placed = 0;
    char* room = nullptr;
    outcome = file_bytes::readPlaced(
        path, [&](std::size_t size) { return room = reader.room(size); }, bytes, placed);
    if (!outcome) return Node();
    // The file did not go into Expat's buffer; its content is in bytes, and parseText starts with
    // a Reader of its own.
    if (placed == file_bytes::kNotPlaced) {
        read(bytes);
        return parseText(bytes, name);
    }
    std::string_view text(room, placed);
    // The view points into the reader's buffer, which goes when this function returns, so read
    // must not keep it.
    read(text);
    // This only looks at the buffer, so the reader can still parse the same bytes when no tree
    // comes back.
    if (std::optional<Node> tree = quickTree(text, name)) return std::move(*tree);
    reader.parseRoom(placed);
    return reader.take();
}

std::string format(const Node& root, std::wstring_view nodePath) {
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<settings>\n";
    std::vector<std::wstring_view> path = settings_tree::splitPath(nodePath);
    if (path.empty()) {
        appendContent(out, root, 1);
    } else {
        // Opens the parents by name only; their own settings are left out. For A.B.C this opens A
        // at depth 1 and B at depth 2, appendNode writes C at depth 3, and the last loop closes B,
        // then A.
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
