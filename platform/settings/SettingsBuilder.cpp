// Builds the store's tree from the parser's events and holds files to the format's rules.
#include "SettingsBuilder.h"

#include <cstdint>
#include <cstring>
#include <utility>

#include "HexDigit.h"
#include "Utf8.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace settings_file {

using settings_tree::Node;
using settings_tree::Setting;
using settings_tree::Units;

namespace {

constexpr char kRoot[] = "settings";
constexpr char kNode[] = "node";
constexpr char kSetting[] = "setting";
constexpr char kValue[] = "value";
// A text that XML cannot carry (control characters, unpaired surrogates) is written as hex
// digits of its UTF-16 code units, four per unit.
constexpr char kValue16[] = "value16";
constexpr char kName16[] = "name16";

// Element and attribute names are short and compared several times each: no library call.
bool is(const char* text, const char* expected) {
    while (*expected && *text == *expected) ++text, ++expected;
    return *text == *expected;
}

std::uint64_t eightBytes(const void* p) {
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    return word;
}

// Indentation comes in long runs of blanks, taken eight at a time.
bool onlyXmlSpace(const char* data, std::size_t length) {
    constexpr std::uint64_t kBlanks = 0x2020202020202020u;
    std::size_t i = 0;
    while (i + 8 <= length && eightBytes(data + i) == kBlanks) i += 8;
    for (; i < length; ++i)
        if (data[i] != ' ' && data[i] != '\n' && data[i] != '\t' && data[i] != '\r') return false;
    return true;
}

// Eight ASCII bytes as eight code units.
void widenEight(const unsigned char* from, char16_t* to) {
#ifdef __SSE2__
    __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(from));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_unpacklo_epi8(bytes, _mm_setzero_si128()));
#else
    for (int i = 0; i < 8; ++i) to[i] = from[i];
#endif
}

// Writes UTF-8 text as UTF-16 code units from to, at most one per byte, and returns their end.
// The parser has checked the text; a broken sequence would still become U+FFFD.
char16_t* decodeUtf8(const char* data, std::size_t length, char16_t* to) {
    const auto* p = reinterpret_cast<const unsigned char*>(data);
    const unsigned char* end = p + length;
    constexpr std::uint64_t kHighBits = 0x8080808080808080u;
    while (p < end) {
        for (; end - p >= 8 && !(eightBytes(p) & kHighBits); p += 8, to += 8) widenEight(p, to);
        for (; p < end && *p < 0x80; ++p) *to++ = *p;
        if (p == end) break;
        std::size_t at = 0;
        char32_t cp = 0;
        bool valid = utf8::decode(reinterpret_cast<const char*>(p), end - p, at, cp);
        p += at;
        if (!valid) {
            *to++ = u'\uFFFD';
        } else if (cp <= 0xFFFF) {
            *to++ = static_cast<char16_t>(cp);
        } else {
            *to++ = static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
            *to++ = static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
        }
    }
    return to;
}

// How much of a text to decode next: at most limit bytes, ending before a character, not in it.
std::size_t sliceOf(const char* data, std::size_t length, std::size_t limit) {
    if (length <= limit) return length;
    std::size_t slice = limit;
    auto continues = [](char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; };
    for (int back = 0; back < 3 && continues(data[slice]); ++back) --slice;
    return continues(data[slice]) ? limit : slice;
}

// Gives UTF-8 text as UTF-16 code units to add, slice by slice. Each slice is decoded once into a
// buffer on the stack and given whole, so that the output grows once per slice and never fills
// room it overwrites.
constexpr std::size_t kSlice = 256;

template <typename Add>
void decodeUtf8Slices(const char* data, std::size_t length, Add add) {
    char16_t units[kSlice];
    while (length > 0) {
        std::size_t slice = sliceOf(data, length, kSlice);
        add(units, static_cast<std::size_t>(decodeUtf8(data, slice, units) - units));
        data += slice;
        length -= slice;
    }
}

// The output takes at most one unit per byte: a long text reserves that room once.
void appendUtf8(Units& out, const char* data, std::size_t length) {
    if (length > kSlice) out.reserve(out.size() + length);
    decodeUtf8Slices(data, length, [&out](const char16_t* units, std::size_t count) {
        out.append(units, count);
    });
}

void appendUtf8(settings_tree::Values& out, const char* data, std::size_t length) {
    out.reserveMore(length);
    decodeUtf8Slices(data, length, [&out](const char16_t* units, std::size_t count) {
        out.append(units, count);
    });
}

bool appendHex(Units& out, const char* hex, std::size_t length) {
    if (length % 4 != 0) return false;
    for (std::size_t i = 0; i < length; i += 4) {
        unsigned unit = 0;
        for (std::size_t k = i; k < i + 4; ++k) {
            int digit = hexDigitValue(static_cast<unsigned char>(hex[k]));
            if (digit < 0) return false;
            unit = unit * 16 + static_cast<unsigned>(digit);
        }
        out.push_back(static_cast<char16_t>(unit));
    }
    return true;
}

const std::string kHexForm = " must be hex digits, four per code unit";
const char kDotted[] = "a name must not contain a dot";

}  // namespace

void TreeBuilder::refuse(const std::string& message) {
    if (m_refusal.empty()) m_refusal = message;
}

void TreeBuilder::start(const char* name, const char** attributes) {
    if (refused()) return;
    if (m_open.empty()) return startRoot(name, attributes);
    Element parent = m_open.back();
    bool inNode = parent == Element::Settings || parent == Element::Node;
    if (inNode && is(name, kNode))
        startNode(attributes);
    else if (inNode && is(name, kSetting))
        startSetting(attributes);
    else if (parent == Element::Setting && is(name, kValue))
        startValue(Element::Value, attributes);
    else if (parent == Element::Setting && is(name, kValue16))
        startValue(Element::Value16, attributes);
    else
        refuse(std::string("unexpected element <") + name + ">");
}

void TreeBuilder::startRoot(const char* name, const char** attributes) {
    if (!is(name, kRoot)) return refuse(std::string("root element must be <") + kRoot + ">");
    if (!noAttributes(attributes)) return;
    m_seenRoot = true;
    m_nodes.push_back(&m_root);
    m_open.push_back(Element::Settings);
}

bool TreeBuilder::noAttributes(const char** attributes) {
    if (attributes[0] == nullptr) return true;
    refuse(std::string("unexpected attribute ") + attributes[0]);
    return false;
}

// Takes the name or name16 attribute into m_name; false for any other attribute.
bool TreeBuilder::nameAttribute(const char* attribute, const char* value, bool& seen) {
    bool plain = is(attribute, "name");
    if (!plain && !is(attribute, kName16)) return false;
    if (seen) {
        refuse("more than one name");
        return true;
    }
    seen = true;
    m_name.clear();
    std::size_t length = std::strlen(value);
    if (plain) {
        // A dot is one byte in UTF-8 and never part of another character.
        if (std::memchr(value, '.', length))
            refuse(kDotted);
        else
            appendUtf8(m_name, value, length);
    } else if (!appendHex(m_name, value, length)) {
        refuse(kName16 + kHexForm);
    } else if (m_name.find(u'.') != Units::npos) {
        refuse(kDotted);
    }
    return true;
}

bool TreeBuilder::checkName(bool seen, const char* what) {
    if (refused()) return false;
    if (!seen)
        refuse(std::string(what) + " without a name");
    else if (m_name.empty())
        refuse("empty name");
    return !refused();
}

void TreeBuilder::startNode(const char** attributes) {
    bool seen = false;
    for (int i = 0; attributes[i] && !refused(); i += 2)
        if (!nameAttribute(attributes[i], attributes[i + 1], seen))
            refuse(std::string("unexpected attribute ") + attributes[i]);
    if (!checkName(seen, kNode)) return;
    // m_nodes holds the root, which is on no path, and the open nodes.
    if (m_nodes.size() > settings_tree::kMaxDepth)
        return refuse("nested deeper than " + std::to_string(settings_tree::kMaxDepth) + " nodes");
    std::unique_ptr<Node>& child =
        settings_tree::entryOf(m_nodes.back()->nodes, settings_tree::UnitsView(m_name));
    if (!child) child = std::make_unique<Node>();
    m_nodes.push_back(child.get());
    if (m_places) m_places->node(m_nodes.size() - 1, m_name);
    m_open.push_back(Element::Node);
}

void TreeBuilder::startSetting(const char** attributes) {
    bool seen = false;
    const char* type = nullptr;
    for (int i = 0; attributes[i] && !refused(); i += 2) {
        if (nameAttribute(attributes[i], attributes[i + 1], seen)) continue;
        if (is(attributes[i], "type"))
            type = attributes[i + 1];
        else
            refuse(std::string("unexpected attribute ") + attributes[i]);
    }
    if (!checkName(seen, kSetting)) return;
    if (!type) return refuse("setting without a type");
    bool isUInt = is(type, "DS_UINT");
    if (!isUInt && !is(type, "DS_STRING")) return refuse(std::string("unknown type ") + type);
    Setting& setting =
        settings_tree::entryOf(m_nodes.back()->settings, settings_tree::UnitsView(m_name));
    setting.isUInt = isUInt;
    if (!setting.values.empty()) setting.values.clear();
    m_setting = &setting;
    if (m_places) m_places->setting(m_nodes.size() - 1, m_name);
    m_open.push_back(Element::Setting);
}

void TreeBuilder::startValue(Element kind, const char** attributes) {
    if (!noAttributes(attributes)) return;
    m_valueBegun = false;
    if (kind == Element::Value16) m_hex.clear();
    m_open.push_back(kind);
}

// A value begins with its first text, so that its room comes in one allocation with its length.
void TreeBuilder::beginValue(std::size_t units) {
    if (m_valueBegun) return;
    m_setting->values.reserveValue(units);
    m_valueBegin = m_setting->values.beginValue();
    m_valueBegun = true;
}

void TreeBuilder::end() {
    if (refused()) return;
    Element closing = m_open.back();
    m_open.pop_back();
    if (closing == Element::Node || closing == Element::Settings) m_nodes.pop_back();
    if (closing == Element::Setting) m_setting->values.compact();
    if (closing == Element::Value) endValue();
    if (closing == Element::Value16) endValue16();
}

void TreeBuilder::endValue() {
    beginValue(0);
    settings_tree::UnitsView value = m_setting->values.endValue(m_valueBegin);
    unsigned number = 0;
    if (m_setting->isUInt && !settings_tree::parseUInt(value, number))
        refuse("value is not an unsigned 32-bit number");
}

void TreeBuilder::endValue16() {
    m_hexUnits.clear();
    if (!appendHex(m_hexUnits, m_hex.data(), m_hex.size())) return refuse(kValue16 + kHexForm);
    beginValue(m_hexUnits.size());
    m_setting->values.append(m_hexUnits.data(), m_hexUnits.size());
    endValue();
}

void TreeBuilder::appendValueText(const char* data, std::size_t length) {
    beginValue(length);
    settings_tree::Values& values = m_setting->values;
    if (values.unitCount() - m_valueBegin + length > settings_tree::kMaxValueUnits)
        return refuse("value too long");
    appendUtf8(values, data, length);
}

void TreeBuilder::text(const char* data, std::size_t length) {
    if (refused()) return;
    Element inside = m_open.empty() ? Element::Settings : m_open.back();
    if (inside == Element::Value) return appendValueText(data, length);
    if (inside == Element::Value16) {
        m_hex.append(data, length);
        return;
    }
    if (!onlyXmlSpace(data, length)) refuse("text outside a value");
}

bool TreeBuilder::take(Node& tree) {
    if (!m_seenRoot) return false;
    tree = std::move(m_root);
    return true;
}

}  // namespace settings_file
