// Reading a compiled help file's system, window type and site map entries, each field checked
// against its entry.
#include "HelpFile.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <stdexcept>

namespace help_file {

namespace {

// Record codes of the system entry.
constexpr std::uint16_t kContentsCode = 0;
constexpr std::uint16_t kIndexCode = 1;
constexpr std::uint16_t kDefaultTopicCode = 2;
constexpr std::uint16_t kTitleCode = 3;
constexpr std::uint16_t kDefaultWindowCode = 5;

// Offsets of a window type's fields: string offsets into the strings entry.
constexpr std::size_t kWindowName = 0x08;
constexpr std::size_t kWindowCaption = 0x14;
constexpr std::size_t kWindowContents = 0x60;
constexpr std::size_t kWindowIndex = 0x64;
constexpr std::size_t kWindowDefault = 0x68;
// The last field read starts at 0x68 and takes 4 bytes, so an entry needs at least 0x6c (108)
// bytes.
constexpr std::size_t kWindowMinimum = kWindowDefault + 4;

// ASCII only and independent of the locale, unlike std::tolower; other bytes compare as they are.
char lower(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

std::string lowerAscii(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), lower);
    return text;
}

// The record's text: up to its first NUL, or all of it.
std::string recordText(const std::string& bytes, std::size_t offset, std::size_t length) {
    std::string text = bytes.substr(offset, length);
    return text.substr(0, text.find('\0'));
}

// Offset 0 stands for "not set" and gives an empty text without reading the strings entry.
std::string stringAt(const Fields& strings, std::uint32_t offset) {
    return offset == 0 ? std::string() : strings.text(offset);
}

// The few entities a site map's values use; others stay as written.
std::string decodeEntities(const std::string& text) {
    static const std::pair<const char*, char> entities[] = {
        {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&#39;", '\''}};
    std::string out;
    // One pass from left to right whose output isn't scanned again: "&amp;lt;" becomes "&lt;", not
    // "<".
    for (std::size_t i = 0; i < text.size();) {
        bool replaced = false;
        for (const auto& [entity, character] : entities) {
            std::size_t length = std::strlen(entity);
            if (text.compare(i, length, entity) == 0) {
                out += character;
                i += length;
                replaced = true;
                break;
            }
        }
        if (!replaced) out += text[i++];
    }
    return out;
}

// A start past the end is clamped, so callers may pass at + 1 freely. The result counts from the
// start of text, not from the given position.
std::size_t findNoCase(const std::string& text, const std::string& what, std::size_t from) {
    auto found = std::search(
        text.begin() + static_cast<std::ptrdiff_t>(std::min(from, text.size())), text.end(),
        what.begin(), what.end(), [](char a, char b) { return lower(a) == lower(b); });
    return found == text.end() ? std::string::npos : static_cast<std::size_t>(found - text.begin());
}

// The value of the attribute whose name ends at nameEnd: quoted, or up to white space or ">".
std::optional<std::string> attributeValue(const std::string& text, std::size_t nameEnd,
                                          std::size_t& end) {
    std::size_t i = nameEnd;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    // A name without "=" has no value. This also drops longer words that merely begin with the
    // name, such as "hrefs" for "href". The parameter end is set only when a value is returned.
    if (i >= text.size() || text[i] != '=') return std::nullopt;
    ++i;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    if (i >= text.size()) return std::nullopt;
    if (text[i] == '"' || text[i] == '\'') {
        // The closing quote must be of the same kind as the opening one, so "it's" in double
        // quotes stays whole.
        std::size_t close = text.find(text[i], i + 1);
        if (close == std::string::npos) return std::nullopt;
        end = close + 1;
        return decodeEntities(text.substr(i + 1, close - i - 1));
    }
    std::size_t stop = i;
    while (stop < text.size() && !std::isspace(static_cast<unsigned char>(text[stop])) &&
           text[stop] != '>')
        ++stop;
    end = stop;
    return decodeEntities(text.substr(i, stop - i));
}

// The value of an attribute inside one tag.
std::optional<std::string> tagAttribute(const std::string& tag, const std::string& name) {
    // A match counts when white space precedes it and a value follows. Otherwise the search goes
    // on, so in "<param data-name=x name=y>" the first "name" is passed over and y is returned.
    for (std::size_t at = findNoCase(tag, name, 0); at != std::string::npos;
         at = findNoCase(tag, name, at + 1)) {
        bool starts = at > 0 && std::isspace(static_cast<unsigned char>(tag[at - 1]));
        std::size_t end = 0;
        if (starts)
            if (auto value = attributeValue(tag, at + name.size(), end)) return value;
    }
    return std::nullopt;
}

// The cast keeps bytes from 0x80 up, negative where char is signed, from counting as control
// characters.
bool isControl(char c) {
    return static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
}

}  // namespace

void Fields::need(std::size_t offset, std::size_t length) const {
    // Subtracting after the first test avoids the overflow that offset + length could have. With
    // 10 bytes, offset 8 and length 4, 4 > 2 is refused.
    if (offset > m_bytes.size() || length > m_bytes.size() - offset)
        damaged("a field lies past its end");
}

void Fields::damaged(const std::string& why) const {
    throw std::runtime_error("its " + m_what + " is damaged: " + why);
}

std::uint16_t Fields::word(std::size_t offset) const {
    need(offset, 2);
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(m_bytes[offset + i]); };
    // Low byte first: the bytes 34 12 give 0x1234.
    return static_cast<std::uint16_t>(byte(0) | byte(1) << 8);
}

std::uint32_t Fields::dword(std::size_t offset) const {
    need(offset, 4);
    auto byte = [&](std::size_t i) {
        // Widened to unsigned 32 bits before the shifts, as a high byte of 0x80 or more shifted by
        // 24 would not fit an int.
        return static_cast<std::uint32_t>(static_cast<unsigned char>(m_bytes[offset + i]));
    };
    return byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24;
}

std::string Fields::text(std::size_t offset) const {
    need(offset, 1);
    std::size_t end = m_bytes.find('\0', offset);
    if (end == std::string::npos) damaged("a text has no end");
    return m_bytes.substr(offset, end - offset);
}

// After the first four bytes come records: a two-byte code, a two-byte length, then that many
// bytes. Unknown codes are skipped, and a repeated code overwrites the earlier text.
System readSystem(const std::string& bytes) {
    Fields fields(bytes, "system entry");
    System system;
    // The value is dropped, but the read makes an entry shorter than four bytes throw.
    fields.dword(0);  // the version
    for (std::size_t at = 4; at < bytes.size();) {
        std::uint16_t code = fields.word(at);
        std::size_t length = fields.word(at + 2);
        // The two reads above prove that four bytes lie at this position, so the subtraction can't
        // wrap below zero.
        if (length > bytes.size() - at - 4) fields.damaged("a record lies past its end");
        std::string text = recordText(bytes, at + 4, length);
        if (code == kContentsCode) system.contents = text;
        if (code == kIndexCode) system.index = text;
        if (code == kDefaultTopicCode) system.defaultTopic = text;
        if (code == kTitleCode) system.title = text;
        if (code == kDefaultWindowCode) system.defaultWindow = text;
        // Moves on by at least 4, so a record of length 0 can't stall the loop.
        at += 4 + length;
    }
    return system;
}

std::vector<WindowType> readWindows(const std::string& windows, const std::string& strings) {
    Fields fields(windows, "window types"), texts(strings, "strings");
    std::uint32_t count = fields.dword(0);
    std::uint32_t entrySize = fields.dword(4);
    // Must come before the division below: it rules out an entrySize of 0 and keeps the fields
    // read later inside their own entry.
    if (entrySize < kWindowMinimum) fields.damaged("a window type is too short");
    // Dividing avoids an overflow in count * entrySize. With 228 bytes and entries of 108, (228 -
    // 8) / 108 allows 2, so a count of 3 is refused.
    if (count > (windows.size() - 8) / entrySize) fields.damaged("its count is too large");
    std::vector<WindowType> types;
    // Steps by the file's own entry size, so longer entries are read by their known fields and the
    // rest is skipped.
    for (std::size_t at = 8, left = count; left > 0; --left, at += entrySize) {
        WindowType type;
        type.name = stringAt(texts, fields.dword(at + kWindowName));
        type.caption = stringAt(texts, fields.dword(at + kWindowCaption));
        type.contents = stringAt(texts, fields.dword(at + kWindowContents));
        type.index = stringAt(texts, fields.dword(at + kWindowIndex));
        type.defaultTopic = stringAt(texts, fields.dword(at + kWindowDefault));
        types.push_back(std::move(type));
    }
    return types;
}

std::map<std::uint32_t, std::string> readContextMap(const std::string& map,
                                                    const std::string& strings) {
    Fields fields(map, "context map"), texts(strings, "strings");
    std::size_t length = fields.dword(0);
    // Pairs of an id and a string offset take 8 bytes: a length of 16 holds two, and 12 is
    // refused. The subtraction can't wrap, since reading the length needed four bytes.
    if (length > map.size() - 4 || length % 8 != 0) fields.damaged("its length is wrong");
    std::map<std::uint32_t, std::string> topics;
    // emplace keeps the first topic when an id occurs twice.
    for (std::size_t at = 4; at < 4 + length; at += 8)
        topics.emplace(fields.dword(at), texts.text(fields.dword(at + 4)));
    return topics;
}

std::vector<Keyword> readSiteMap(const std::string& text) {
    std::vector<Keyword> keywords;
    for (std::size_t object = findNoCase(text, "<object", 0); object != std::string::npos;) {
        std::size_t end = findNoCase(text, "</object", object);
        // An object that is never closed runs to the end of the text.
        std::string body = text.substr(object, end == std::string::npos ? end : end - object);
        Keyword keyword;
        for (std::size_t param = findNoCase(body, "<param", 0); param != std::string::npos;
             param = findNoCase(body, "<param", param + 1)) {
            // Without a ">" the count is still huge, and substr cuts it to the rest of the body.
            std::string tag = body.substr(param, body.find('>', param) - param);
            auto name = tagAttribute(tag, "name");
            auto value = tagAttribute(tag, "value");
            if (!name || !value) continue;
            // The first non-empty value wins, so later topics of the same entry are ignored.
            if (lowerAscii(*name) == "name" && keyword.name.empty()) keyword.name = *value;
            if (lowerAscii(*name) == "local" && keyword.topic.empty()) keyword.topic = *value;
        }
        // Entries lacking a name or a topic, such as a heading without a page, are left out.
        if (!keyword.name.empty() && !keyword.topic.empty()) keywords.push_back(keyword);
        // Goes on from the closing tag, so an object opened inside another isn't read as an entry
        // of its own.
        object = end == std::string::npos ? end : findNoCase(text, "<object", end);
    }
    return keywords;
}

std::optional<std::string> resolve(const std::string& reference, const std::string& from) {
    // A bare anchor such as "#top" leaves nothing and gives no name.
    std::string name = reference.substr(0, reference.find_first_of("#?"));
    if (name.empty() || name.compare(0, 2, "//") == 0) return std::nullopt;
    std::size_t colon = name.find(':');
    // A colon before the first "/" marks a scheme, as in "mailto:x". In "a/b:c" it comes later and
    // belongs to the name.
    if (colon != std::string::npos && colon < name.find('/')) return std::nullopt;
    if (std::any_of(name.begin(), name.end(), [](char c) { return c == '\\' || isControl(c); }) ||
        reference.find('\0') != std::string::npos)
        throw std::runtime_error("the name \"" + name +
                                 "\" holds a backslash or a control character");
    std::vector<std::string> parts;
    if (name.empty() || name[0] != '/') {
        // Keeps the folder with its "/": "/a/x.htm" gives "/a/", and the default "/" stays the
        // root.
        std::string folder = from.substr(0, from.rfind('/') + 1);
        name = folder + name;
    }
    // "../b.htm" from "/a/x.htm" is walked as "/a/../b.htm": "a" is pushed, ".." pops it, "b.htm"
    // is pushed, and the result is "/b.htm". Empty parts from leading or doubled slashes drop out.
    for (std::size_t at = 0; at <= name.size();) {
        std::size_t slash = std::min(name.find('/', at), name.size());
        std::string part = name.substr(at, slash - at);
        at = slash + 1;
        if (part.empty() || part == ".") continue;
        if (part != "..") {
            parts.push_back(part);
            continue;
        }
        if (parts.empty())
            throw std::runtime_error("the name \"" + reference + "\" leads outside the help file");
        parts.pop_back();
    }
    std::string resolved;
    for (const std::string& part : parts) resolved += "/" + part;
    // A reference to the root itself, such as "/", leaves no parts and names no entry.
    return resolved.empty() ? std::nullopt : std::optional<std::string>(resolved);
}

std::string pageTitle(const std::string& page) {
    std::size_t open = findNoCase(page, "<title", 0);
    if (open == std::string::npos) return std::string();
    std::size_t start = page.find('>', open);
    if (start == std::string::npos) return std::string();
    std::size_t close = findNoCase(page, "</title", start);
    // A title that is never closed runs to the end of the page.
    std::string title = decodeEntities(
        page.substr(start + 1, close == std::string::npos ? close : close - start - 1));
    // Line breaks and tabs become spaces, so the title fits on one line; done before the trimming,
    // which looks for spaces alone.
    std::replace_if(
        title.begin(), title.end(), [](char c) { return isControl(c); }, ' ');
    std::size_t first = title.find_first_not_of(' ');
    if (first == std::string::npos) return std::string();
    return title.substr(first, title.find_last_not_of(' ') - first + 1);
}

std::vector<std::string> pageReferences(const std::string& page, const std::string& name,
                                        std::vector<std::string>& refused) {
    std::vector<std::string> references;
    for (const char* attribute : {"href", "src"}) {
        std::string key = attribute;
        for (std::size_t at = findNoCase(page, key, 0); at != std::string::npos;
             at = findNoCase(page, key, at + 1)) {
            // White space must come before the name, so "data-src" isn't taken for "src". The page
            // is searched as plain text, not tag by tag.
            if (at == 0 || !std::isspace(static_cast<unsigned char>(page[at - 1]))) continue;
            std::size_t end = 0;
            auto value = attributeValue(page, at + key.size(), end);
            if (!value) continue;
            try {
                // Links to elsewhere give no value and are dropped silently, while a refused name
                // is noted and the scan goes on.
                if (auto resolved = resolve(*value, name)) references.push_back(*resolved);
            } catch (const std::runtime_error& refusal) {
                refused.push_back(refusal.what());
            }
        }
    }
    // unique removes only neighbouring duplicates, so the sort must come first. The result is in
    // name order, not page order.
    std::sort(references.begin(), references.end());
    references.erase(std::unique(references.begin(), references.end()), references.end());
    return references;
}

}  // namespace help_file
