#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "NkExport.h"
#include "Utf16.h"

/// The host's text type: a standard wide string whose elements are UTF-16 code units on every
/// platform, so that lengths, limits and ordering are those of Windows. A character outside the
/// Basic Multilingual Plane is held as a surrogate pair; where an inherited member let one in as a
/// single element, every comparison and conversion takes it as that pair. Conversion to and from
/// UTF-8 happens only at the edges: text (file contents, terminal) through fromUtf8 and toUtf8,
/// file names through fromFileName and toFileName.
class NK_EXPORT ZString : public std::wstring {
  public:
    ZString() = default;
    ZString(const ZString&) = default;
    ZString(ZString&&) noexcept = default;
    /// A null pointer gives the empty text. Code points above U+FFFF become surrogate pairs.
    ZString(const wchar_t* text);
    ZString(const std::wstring& text);
    ZString(std::wstring&& text);
    /// Narrow text is read as UTF-8, of which ASCII is a part.
    ZString(const char* text);

    ZString& operator=(const ZString&) = default;
    ZString& operator=(ZString&&) noexcept = default;
    ZString& operator=(const wchar_t* text);
    ZString& operator=(const std::wstring& text);
    ZString& operator=(const char*) = delete;

    bool isEmpty() const { return empty(); }
    void makeEmpty() { clear(); }

    /// Up to count code units from pos; a position past the end gives the empty text.
    ZString mid(size_type pos, size_type count = npos) const;

    ZString& operator+=(const std::wstring& text);
    ZString& operator+=(const wchar_t* text);
    ZString& operator+=(wchar_t unit);

    /// Order by UTF-16 code unit, the order of every map keyed by ZString. An element above
    /// 0xFFFF, as the inherited members let one in, counts as its surrogate pair, so that a text
    /// compares the same however it was built; the comparison operators below order the same way.
    static int compareUnits(std::wstring_view left, std::wstring_view right) {
        return utf16::compare(left.data(), left.size(), right.data(), right.size());
    }
    using std::wstring::compare;
    int compare(const std::wstring& other) const { return compareUnits(*this, other); }
    /// A null pointer is the empty text.
    int compare(const wchar_t* other) const { return compareUnits(*this, other ? other : L""); }

    /// As the standard find, a literal's or character's element above 0xFFFF taken as its pair.
    using std::wstring::find;
    size_type find(const wchar_t* text, size_type pos = 0) const;
    size_type find(wchar_t character, size_type pos = 0) const;

    /// 0 when equal under Unicode simple case folding; otherwise the sign of the folded order.
    int compareNoCase(const ZString& other) const;
    /// Negative when this text sorts before other in the collation of the user's locale (the
    /// root collation when no locale is configured).
    int collate(const ZString& other) const;
    /// Position of the first match ignoring case (simple case folding), npos when there is none.
    size_type find_ignoreCase(const ZString& text, size_type from = 0) const;
    /// Puts to in place of from; firstOnly stops after the first match. Returns the number
    /// replaced.
    unsigned replaceSubstr(const ZString& from, const ZString& to, bool firstOnly, bool ignoreCase);

    /// Strip Unicode white space.
    ZString& trimLeft();
    ZString& trimRight();

    /// Decimal digits of an unsigned 32-bit number.
    void set(unsigned int value);
    /// True and the number when the whole text is decimal digits of a value that fits 32 bits;
    /// false (value untouched) for the empty text, signs, blanks, letters and overflow.
    bool get(unsigned int& value) const;

    /// String resource id of the resource module instance (an HINSTANCE); the empty text and
    /// false when it has no such string.
    bool loadResString(unsigned int id, void* instance);

    /// Invalid UTF-8 becomes U+FFFD; nothing is dropped silently. Both conversions allocate
    /// their result once, at a size it never outgrows, so that converting a secret leaves no
    /// copy of it in freed memory.
    static ZString fromUtf8(std::string_view utf8);
    /// An unpaired surrogate becomes U+FFFD.
    std::string toUtf8() const;

    /// A file name is bytes, mostly UTF-8: each byte that is not part of valid UTF-8 is carried
    /// as the lone surrogate U+DC80..U+DCFF, and toFileName gives every name back byte for byte.
    /// Names from the command line and the file system come in this way.
    static ZString fromFileName(std::string_view bytes);
    /// UTF-8 with each carried byte put back; any other unpaired surrogate becomes U+FFFD.
    std::string toFileName() const;
    /// For messages: each carried byte shown as \xHH and a backslash as \\, so that \xHH
    /// always stands for a carried byte.
    ZString withEscapedBytes() const;
};

/// Texts converted once for collation into one buffer, so that a sort of them compares many
/// times without converting again and allocates nothing per text; they collate as their texts'
/// ZString::collate does. An element above 0xFFFF counts as its surrogate pair, as in ZString.
class NK_EXPORT ZCollationTexts {
  public:
    /// Room for count texts of units elements in all.
    void reserve(std::size_t count, std::size_t units);
    /// Adds a text; its index is the number of texts added before it.
    void add(std::wstring_view text);
    std::size_t size() const { return m_spans.size(); }
    /// Puts the texts in collation order with std::sort: texts that collate equal come in no
    /// given order.
    void sort();
    /// The index of the text at a place of the order.
    std::uint32_t indexAt(std::size_t place) const { return m_spans[place].index; }

  private:
    struct Span {
        std::size_t start;
        std::uint32_t length;
        std::uint32_t index;
    };
    std::vector<char16_t> m_units;
    std::vector<Span> m_spans;
};

/// Free, non-template overloads: they win over the standard string's templates for every mix.
namespace zstring_operands {
inline std::wstring_view view(const std::wstring& text) {
    return text;
}
inline std::wstring_view view(const wchar_t* text) {
    return text ? text : L"";
}
}  // namespace zstring_operands

#define NK_ZSTRING_COMPARISON(op, Left, Right)                                                    \
    inline bool operator op(Left left, Right right) {                                             \
        return ZString::compareUnits(zstring_operands::view(left), zstring_operands::view(right)) \
            op 0;                                                                                 \
    }
#define NK_ZSTRING_COMPARISONS(Left, Right) \
    NK_ZSTRING_COMPARISON(==, Left, Right)  \
    NK_ZSTRING_COMPARISON(!=, Left, Right)  \
    NK_ZSTRING_COMPARISON(<, Left, Right)   \
    NK_ZSTRING_COMPARISON(>, Left, Right)   \
    NK_ZSTRING_COMPARISON(<=, Left, Right)  \
    NK_ZSTRING_COMPARISON(>=, Left, Right)
NK_ZSTRING_COMPARISONS(const ZString&, const ZString&)
NK_ZSTRING_COMPARISONS(const ZString&, const wchar_t*)
NK_ZSTRING_COMPARISONS(const wchar_t*, const ZString&)
NK_ZSTRING_COMPARISONS(const ZString&, const std::wstring&)
NK_ZSTRING_COMPARISONS(const std::wstring&, const ZString&)
#undef NK_ZSTRING_COMPARISONS
#undef NK_ZSTRING_COMPARISON

NK_EXPORT ZString operator+(const ZString& left, const ZString& right);
NK_EXPORT ZString operator+(const ZString& left, const std::wstring& right);
NK_EXPORT ZString operator+(const ZString& left, const wchar_t* right);
NK_EXPORT ZString operator+(const wchar_t* left, const ZString& right);
