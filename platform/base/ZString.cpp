// ZString: UTF-16 code units, case folding and collation through ICU, and the conversions to and
// from UTF-8 and file names.
#include "ZString.h"

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>

#include <algorithm>
#include <memory>

#include "ByteText.h"
#include "Utf16.h"
#include "Utf8.h"
#include "WinApi.h"

namespace {

std::wstring toUtf16Units(std::wstring text) {
    if (std::all_of(text.begin(), text.end(), utf16::isUnit)) return text;
    std::wstring out;
    out.reserve(text.size() + 8);
    for (wchar_t unit : text) utf16::append(out, static_cast<char32_t>(unit));
    return out;
}

char32_t codePointAt(const std::wstring& text, std::size_t& pos) {
    return utf16::codePointAt(text.data(), text.size(), pos);
}

// Simple case folding keeps ASCII within ASCII and changes only A to Z there, so ASCII needs no
// look-up; beyond it ICU decides (the Kelvin sign folds to 'k', the long s to 's').
char32_t folded(char32_t cp) {
    if (cp < 0x80) return cp - U'A' < 26 ? cp + (U'a' - U'A') : cp;
    return static_cast<char32_t>(u_foldCase(static_cast<UChar32>(cp), U_FOLD_CASE_DEFAULT));
}

// Compares text[pos..] with pattern ignoring case; advances nothing.
bool matchesIgnoreCase(const std::wstring& text, std::size_t pos, const std::wstring& pattern,
                       std::size_t& matchEnd) {
    std::size_t p = 0;
    while (p < pattern.size()) {
        if (pos >= text.size()) return false;
        if (folded(codePointAt(text, pos)) != folded(codePointAt(pattern, p))) return false;
    }
    matchEnd = pos;
    return true;
}

std::u16string toU16(std::wstring_view text) {
    std::u16string out;
    out.reserve(text.size());
    utf16::appendUnits(text.data(), text.size(), out);
    return out;
}

bool isWhiteSpace(wchar_t unit) {
    return u_isUWhiteSpace(static_cast<UChar32>(unit));
}

}  // namespace

ZString::ZString(const wchar_t* text) : std::wstring(toUtf16Units(text ? text : L"")) {}
ZString::ZString(const std::wstring& text) : std::wstring(toUtf16Units(text)) {}
ZString::ZString(std::wstring&& text) : std::wstring(toUtf16Units(std::move(text))) {}
ZString::ZString(const char* text) : ZString(fromUtf8(text ? text : "")) {}

ZString& ZString::operator=(const wchar_t* text) {
    std::wstring::operator=(toUtf16Units(text ? text : L""));
    return *this;
}

ZString& ZString::operator=(const std::wstring& text) {
    std::wstring::operator=(toUtf16Units(text));
    return *this;
}

ZString ZString::mid(size_type pos, size_type count) const {
    if (pos >= size()) return ZString();
    return ZString(substr(pos, count));
}

ZString::size_type ZString::find(const wchar_t* text, size_type pos) const {
    if (!text) return npos;
    std::wstring_view pattern(text);
    if (std::all_of(pattern.begin(), pattern.end(), utf16::isUnit))
        return std::wstring::find(text, pos);
    return std::wstring::find(ZString(text), pos);
}

ZString::size_type ZString::find(wchar_t character, size_type pos) const {
    if (utf16::isUnit(character)) return std::wstring::find(character, pos);
    const wchar_t text[] = {character, L'\0'};
    return find(text, pos);
}

namespace {

// Appends text as code units, copying it once when it holds no element above 0xFFFF (the usual
// case) and converting it otherwise.
void appendUnits(ZString& out, std::wstring_view text) {
    if (std::all_of(text.begin(), text.end(), utf16::isUnit))
        out.append(text.data(), text.size());
    else
        out.append(toUtf16Units(std::wstring(text)));
}

// left as it is, then right as code units, in one allocation.
ZString joined(std::wstring_view left, std::wstring_view right) {
    ZString result;
    result.reserve(left.size() + right.size());
    result.append(left.data(), left.size());
    appendUnits(result, right);
    return result;
}

}  // namespace

ZString operator+(const ZString& left, const ZString& right) {
    return joined(left, right);
}

ZString operator+(const ZString& left, const std::wstring& right) {
    return joined(left, right);
}

ZString operator+(const ZString& left, const wchar_t* right) {
    return joined(left, right ? right : L"");
}

ZString operator+(const wchar_t* left, const ZString& right) {
    return joined(ZString(left), right);
}

ZString& ZString::operator+=(const std::wstring& text) {
    appendUnits(*this, text);
    return *this;
}

ZString& ZString::operator+=(const wchar_t* text) {
    appendUnits(*this, text ? text : L"");
    return *this;
}

ZString& ZString::operator+=(wchar_t unit) {
    utf16::append(*this, static_cast<char32_t>(unit));
    return *this;
}

int ZString::compareNoCase(const ZString& other) const {
    std::size_t a = 0, b = 0;
    while (a < size() && b < other.size()) {
        char32_t left = static_cast<char32_t>((*this)[a]), right = static_cast<char32_t>(other[b]);
        // Equal units fold alike, unless they begin pairs that may still differ.
        if (left == right && !utf16::isHighSurrogate(left)) {
            ++a, ++b;
            continue;
        }
        // Two ASCII units are two code points; anything else may be half of a pair.
        if ((left | right) < 0x80) {
            ++a, ++b;
        } else {
            left = codePointAt(*this, a);
            right = codePointAt(other, b);
        }
        left = folded(left);
        right = folded(right);
        if (left != right) return left < right ? -1 : 1;
    }
    if (a < size()) return 1;
    if (b < other.size()) return -1;
    return 0;
}

namespace {

// One collator per thread: building one is far dearer than a comparison.
const icu::Collator* collator() {
    thread_local std::unique_ptr<icu::Collator> made = [] {
        // Without a configured locale ICU reports POSIX, whose collation is plain code-point
        // order; titles are then sorted by the language-neutral root collation instead.
        icu::Locale locale = icu::Locale::getDefault();
        if (std::string_view(locale.getVariant()) == "POSIX") locale = icu::Locale::getRoot();
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::Collator> made(icu::Collator::createInstance(locale, status));
        return U_SUCCESS(status) ? std::move(made) : nullptr;
    }();
    return made.get();
}

// The collation order of two texts of UTF-16 code units by the collator; code-unit order without
// one.
int collateUnits(const icu::Collator* made, const char16_t* left, std::size_t leftLength,
                 const char16_t* right, std::size_t rightLength) {
    std::u16string_view a(left, leftLength), b(right, rightLength);
    if (!made) return a.compare(b);
    UErrorCode status = U_ZERO_ERROR;
    UCollationResult result = made->compare(left, static_cast<int32_t>(leftLength), right,
                                            static_cast<int32_t>(rightLength), status);
    return U_FAILURE(status) ? a.compare(b) : static_cast<int>(result);
}

}  // namespace

int ZString::collate(const ZString& other) const {
    std::u16string left = toU16(*this), right = toU16(other);
    return collateUnits(collator(), left.data(), left.size(), right.data(), right.size());
}

void ZCollationTexts::reserve(std::size_t count, std::size_t units) {
    m_spans.reserve(count);
    m_units.reserve(units);
}

void ZCollationTexts::add(std::wstring_view text) {
    std::size_t start = m_units.size();
    m_units.resize(start + text.size());
    if (!byte_text::narrowUnits(text.data(), text.size(), m_units.data() + start)) {
        m_units.resize(start);
        utf16::appendUnits(text.data(), text.size(), m_units);
    }
    // A collator takes lengths of 32 bits, which no title or name comes near.
    m_spans.push_back({start, static_cast<std::uint32_t>(m_units.size() - start),
                       static_cast<std::uint32_t>(m_spans.size())});
}

void ZCollationTexts::sort() {
    const char16_t* units = m_units.data();
    auto view = [units](const Span& span) {
        return std::u16string_view(units + span.start, span.length);
    };
    // The collator called straight from the comparison: it runs some 13 times per text.
    const icu::Collator* made = collator();
    if (!made) {
        std::sort(m_spans.begin(), m_spans.end(),
                  [&](const Span& a, const Span& b) { return view(a) < view(b); });
        return;
    }
    std::sort(m_spans.begin(), m_spans.end(), [&](const Span& a, const Span& b) {
        UErrorCode status = U_ZERO_ERROR;
        UCollationResult result =
            made->compare(units + a.start, static_cast<int32_t>(a.length), units + b.start,
                          static_cast<int32_t>(b.length), status);
        return U_SUCCESS(status) ? result == UCOL_LESS : view(a) < view(b);
    });
}

ZString::size_type ZString::find_ignoreCase(const ZString& text, size_type from) const {
    std::size_t end = 0;
    for (size_type pos = from; pos <= size(); ++pos)
        if (matchesIgnoreCase(*this, pos, text, end)) return pos;
    return npos;
}

unsigned ZString::replaceSubstr(const ZString& from, const ZString& to, bool firstOnly,
                                bool ignoreCase) {
    if (from.empty()) return 0;
    unsigned replaced = 0;
    size_type pos = 0;
    while (pos <= size()) {
        size_type at = ignoreCase ? find_ignoreCase(from, pos) : find(from, pos);
        if (at == npos) break;
        std::size_t matchEnd = at + from.size();
        if (ignoreCase) matchesIgnoreCase(*this, at, from, matchEnd);
        replace(at, matchEnd - at, to);
        ++replaced;
        if (firstOnly) break;
        pos = at + to.size();
    }
    return replaced;
}

ZString& ZString::trimLeft() {
    size_type first = 0;
    while (first < size() && isWhiteSpace((*this)[first])) ++first;
    erase(0, first);
    return *this;
}

ZString& ZString::trimRight() {
    size_type end = size();
    while (end > 0 && isWhiteSpace((*this)[end - 1])) --end;
    erase(end);
    return *this;
}

void ZString::set(unsigned int value) {
    std::wstring::operator=(std::to_wstring(value));
}

bool ZString::get(unsigned int& value) const {
    if (empty()) return false;
    unsigned long long number = 0;
    for (wchar_t unit : *this) {
        if (unit < L'0' || unit > L'9') return false;
        number = number * 10 + static_cast<unsigned>(unit - L'0');
        if (number > 0xFFFFFFFFull) return false;
    }
    value = static_cast<unsigned int>(number);
    return true;
}

ZString ZString::fromUtf8(std::string_view utf8) {
    return ZString(utf8::toWide(utf8.data(), utf8.size(), utf8::Invalid::Replace));
}

std::string ZString::toUtf8() const {
    return utf8::fromWide(data(), size(), utf8::Invalid::Replace);
}

ZString ZString::fromFileName(std::string_view bytes) {
    return ZString(utf8::toWide(bytes.data(), bytes.size(), utf8::Invalid::CarryBytes));
}

std::string ZString::toFileName() const {
    return utf8::fromWide(data(), size(), utf8::Invalid::CarryBytes);
}

ZString ZString::withEscapedBytes() const {
    static const wchar_t kDigits[] = L"0123456789ABCDEF";
    // A carried byte is a lone unit of that range: a text without one or a backslash is shown
    // as it is.
    auto escaped = [](wchar_t unit) {
        return unit == L'\\' || utf8::isCarriedByte(static_cast<char32_t>(unit));
    };
    if (std::none_of(begin(), end(), escaped)) return *this;
    ZString shown;
    shown.reserve(size());
    for (std::size_t pos = 0; pos < size();) {
        std::size_t start = pos;
        char32_t cp = codePointAt(*this, pos);
        if (cp == U'\\') {
            shown += L"\\\\";
            continue;
        }
        if (!utf8::isCarriedByte(cp)) {
            shown.append(*this, start, pos - start);
            continue;
        }
        unsigned byte = static_cast<unsigned>(cp - 0xDC00);
        shown += L"\\x";
        shown.push_back(kDigits[byte >> 4]);
        shown.push_back(kDigits[byte & 0xF]);
    }
    return shown;
}

bool ZString::loadResString(unsigned int id, void* instance) {
    clear();
    if (!instance) return false;
    const wchar_t* text = nullptr;
    int length =
        LoadStringW(static_cast<HINSTANCE>(instance), id, reinterpret_cast<LPWSTR>(&text), 0);
    if (!text || length <= 0) return false;
    assign(text, static_cast<std::size_t>(length));
    return true;
}
