// Builds the store's tree from the parser's events and holds files to the format's rules.
#include "SettingsBuilder.h"

#include <algorithm>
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

namespace {

constexpr char kRoot[] = "settings";
constexpr char kNode[] = "node";
constexpr char kSetting[] = "setting";
constexpr char kValue[] = "value";
// A text that XML cannot carry (control characters, unpaired surrogates) is written as hex
// digits of its UTF-16 code units, four per unit.
constexpr char kValue16[] = "value16";
constexpr char kName16[] = "name16";

// Element and attribute names are short and compared several times each: a comparison with a
// fixed name is a compare per character, up to the first that differs (so never past the end of
// text).
template <std::size_t N>
bool is(const char* text, const char (&expected)[N]) {
#pragma GCC unroll 16
    for (std::size_t i = 0; i + 1 < N; ++i)
        if (text[i] != expected[i]) return false;
    return text[N - 1] == '\0';
}

std::uint64_t eightBytes(const void* p) {
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    return word;
}

constexpr std::uint64_t kHighBits = 0x8080808080808080u;
constexpr std::uint64_t kOnes = 0x0101010101010101u;

// Whether eight ASCII bytes hold a dot: only a dot's byte of word ^ dots is zero, and taking one
// from each byte borrows into a high bit first at a zero byte.
bool hasDot(std::uint64_t word) {
    std::uint64_t x = word ^ (kOnes * '.');
    return ((x - kOnes) & ~x & kHighBits) != 0;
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

// Writes UTF-8 text as UTF-16 code units from to, at most one per byte, and returns their end;
// a name (kName) gives null at a dot instead, found in the same pass. The parser has checked the
// text; a broken sequence would still become U+FFFD.
template <bool kName>
char16_t* decodeUtf8(const char* data, std::size_t length, char16_t* to) {
    const auto* p = reinterpret_cast<const unsigned char*>(data);
    const unsigned char* end = p + length;
    while (p < end) {
        for (; end - p >= 8; p += 8, to += 8) {
            std::uint64_t word = eightBytes(p);
            if (word & kHighBits) break;
            if (kName && hasDot(word)) return nullptr;
            widenEight(p, to);
        }
        // An ASCII end shorter than a word: the text's last eight bytes, of which those before p
        // are ASCII too and so are the units just written, one each.
        std::size_t rest = static_cast<std::size_t>(end - p);
        if (rest > 0 && rest < 8 && length >= 8) {
            std::uint64_t last = eightBytes(end - 8);
            if (!(last & kHighBits) && !(kName && hasDot(last))) {
                widenEight(end - 8, to - (8 - rest));
                return to + rest;
            }
        }
        for (; p < end && *p < 0x80; ++p) {
            // A dot is one byte in UTF-8 and never part of another character.
            if (kName && *p == '.') return nullptr;
            *to++ = *p;
        }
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

// Gives each code unit of hex digits, four per unit, to put; false when they are not that.
template <typename Put>
bool forEachHexUnit(const char* hex, std::size_t length, Put put) {
    if (length % 4 != 0) return false;
    for (std::size_t i = 0; i < length; i += 4) {
        unsigned unit = 0;
        for (std::size_t k = i; k < i + 4; ++k) {
            int digit = hexDigitValue(static_cast<unsigned char>(hex[k]));
            if (digit < 0) return false;
            unit = unit * 16 + static_cast<unsigned>(digit);
        }
        put(static_cast<char16_t>(unit));
    }
    return true;
}

constexpr char kHexForm[] = " must be hex digits, four per code unit";
const char kDotted[] = "a name must not contain a dot";

}  // namespace

void TreeBuilder::refuse(const std::string& message) {
    if (m_refusal.empty()) m_refusal = message;
}

// Most refusals are fixed texts: no string is made for them where they are refused.
void TreeBuilder::refuse(const char* message) {
    if (m_refusal.empty()) m_refusal = message;
}

// Made here, so that the handlers that refuse build no message text in their own frames.
void TreeBuilder::refuseNaming(const char* before, const char* name, const char* after) {
    refuse(std::string(before) + name + after);
}

void TreeBuilder::start(const char* name, const char** attributes) {
    if (refused()) return;
    if (m_inside == Inside::Nodes) {
        if (m_nodes.empty()) return startRoot(name, attributes);
        if (is(name, kNode)) return startNode(attributes);
        if (is(name, kSetting)) return startSetting(attributes);
    } else if (m_inside == Inside::Setting) {
        if (is(name, kValue)) return startValue(Inside::Value, attributes);
        if (is(name, kValue16)) return startValue(Inside::Value16, attributes);
    }
    refuseNaming("unexpected element <", name, ">");
}

void TreeBuilder::startRoot(const char* name, const char** attributes) {
    if (!is(name, kRoot)) return refuseNaming("root element must be <", kRoot, ">");
    if (!noAttributes(attributes)) return;
    m_seenRoot = true;
    m_nodes.push_back(&m_root);
}

bool TreeBuilder::noAttributes(const char** attributes) {
    if (attributes[0] == nullptr) return true;
    refuseNaming("unexpected attribute ", attributes[0]);
    return false;
}

// Takes the name or name16 attribute as the name; false for any other attribute.
bool TreeBuilder::nameAttribute(const char* attribute, const char* value, bool& seen) {
    bool plain = is(attribute, "name");
    if (!plain && !is(attribute, kName16)) return false;
    if (seen) {
        refuse("more than one name");
        return true;
    }
    seen = true;
    if (plain)
        takeName(value);
    else
        takeName16(value);
    return true;
}

// Room for a name of at most units code units; what it held before is gone.
char16_t* TreeBuilder::nameRoom(std::size_t units) {
    constexpr std::size_t kLeast = 64;
    if (!m_nameUnits || units > m_nameRoom) {
        m_nameUnits.reset();
        m_nameRoom = std::max(units, kLeast);
        m_nameUnits.reset(new char16_t[m_nameRoom]);
    }
    return m_nameUnits.get();
}

// The name read, as the map's key: a long one takes the room it was decoded into, when little of
// the room goes unused, instead of a copy.
settings_tree::Name TreeBuilder::storedName() {
    constexpr std::size_t kTakenFrom = 4096;
    if (m_nameSize < kTakenFrom || m_nameRoom - m_nameSize > m_nameSize / 4) return name();
    m_nameRoom = 0;
    return settings_tree::Name::adopting(std::move(m_nameUnits), m_nameSize);
}

void TreeBuilder::takeName(const char* value) {
    std::size_t length = std::strlen(value);
    char16_t* end = decodeUtf8<true>(value, length, nameRoom(length));
    if (!end) return refuse(kDotted);
    m_nameSize = static_cast<std::size_t>(end - m_nameUnits.get());
}

void TreeBuilder::takeName16(const char* hex) {
    std::size_t length = std::strlen(hex);
    char16_t* to = length % 4 == 0 ? nameRoom(length / 4) : nullptr;
    if (!forEachHexUnit(hex, length, [&to](char16_t unit) { *to++ = unit; }))
        return refuseNaming(kName16, kHexForm);
    m_nameSize = length / 4;
    if (name().find(u'.') != settings_tree::UnitsView::npos) refuse(kDotted);
}

bool TreeBuilder::checkName(bool seen, const char* what) {
    if (refused()) return false;
    if (seen && m_nameSize != 0) return true;
    if (!seen)
        refuseNaming("", what, " without a name");
    else
        refuse("empty name");
    return false;
}

void TreeBuilder::startNode(const char** attributes) {
    bool seen = false;
    for (int i = 0; attributes[i] && !refused(); i += 2)
        if (!nameAttribute(attributes[i], attributes[i + 1], seen))
            refuseNaming("unexpected attribute ", attributes[i]);
    if (!checkName(seen, kNode)) return;
    if (m_nodes.size() > settings_tree::kMaxDepth)
        return refuseNaming("nested deeper than ", std::to_string(settings_tree::kMaxDepth).c_str(),
                            " nodes");
    auto& [key, child] = settings_tree::entryOf(m_nodes.back()->nodes, storedName());
    if (!child) child = std::make_unique<Node>();
    m_nodes.push_back(child.get());
    if (m_places) m_places->node(m_nodes.size() - 1, key);
}

void TreeBuilder::startSetting(const char** attributes) {
    bool seen = false;
    const char* type = nullptr;
    for (int i = 0; attributes[i] && !refused(); i += 2) {
        if (is(attributes[i], "type"))
            type = attributes[i + 1];
        else if (!nameAttribute(attributes[i], attributes[i + 1], seen))
            refuseNaming("unexpected attribute ", attributes[i]);
    }
    if (!checkName(seen, kSetting)) return;
    if (!type) return refuse("setting without a type");
    bool isUInt = is(type, "DS_UINT");
    if (!isUInt && !is(type, "DS_STRING")) return refuseNaming("unknown type ", type);
    auto& [key, setting] = settings_tree::entryOf(m_nodes.back()->settings, storedName());
    setting.isUInt = isUInt;
    if (!setting.values.empty()) setting.values.clear();
    m_setting = &setting;
    if (m_places) m_places->setting(m_nodes.size() - 1, key);
    m_inside = Inside::Setting;
}

void TreeBuilder::startValue(Inside kind, const char** attributes) {
    if (!noAttributes(attributes)) return;
    m_valueBegun = false;
    if (kind == Inside::Value16) m_hex.clear();
    m_inside = kind;
}

// A value begins with its first text, so that its room comes in one allocation with its length.
void TreeBuilder::beginValue(std::size_t units) {
    if (m_valueBegun) return;
    m_setting->values.reserveValue(units, m_arena);
    m_valueBegin = m_setting->values.beginValue();
    m_valueBegun = true;
}

void TreeBuilder::end() {
    if (refused()) return;
    switch (m_inside) {
        case Inside::Nodes:
            m_nodes.pop_back();
            return;
        case Inside::Setting:
            m_setting->values.compact();
            m_inside = Inside::Nodes;
            return;
        case Inside::Value:
            m_inside = Inside::Setting;
            return endValue();
        case Inside::Value16:
            m_inside = Inside::Setting;
            return endValue16();
    }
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
    if (!forEachHexUnit(m_hex.data(), m_hex.size(),
                        [this](char16_t unit) { m_hexUnits.push_back(unit); }))
        return refuseNaming(kValue16, kHexForm);
    beginValue(m_hexUnits.size());
    m_setting->values.append(m_hexUnits.data(), m_hexUnits.size());
    endValue();
}

void TreeBuilder::appendValueText(const char* data, std::size_t length) {
    beginValue(length);
    settings_tree::Values& values = m_setting->values;
    if (values.unitCount() - m_valueBegin + length > settings_tree::kMaxValueUnits)
        return refuse("value too long");
    values.appendWritten(
        length, [data, length](char16_t* to) { return decodeUtf8<false>(data, length, to); });
}

void TreeBuilder::textBeyondLayout(const char* data, std::size_t length) {
    if (m_inside == Inside::Value) {
        if (!refused()) appendValueText(data, length);
    } else if (m_inside == Inside::Value16) {
        if (!refused()) m_hex.append(data, length);
    } else {
        refuse("text outside a value");
    }
}

bool TreeBuilder::take(Node& tree) {
    if (!m_seenRoot) return false;
    tree = std::move(m_root);
    return true;
}

}  // namespace settings_file
