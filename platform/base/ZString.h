#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "NkExport.h"

// The host's text type: a standard wide string whose elements are UTF-16 code units on every
// platform, so that lengths, limits and ordering are those of Windows. A character outside the
// Basic Multilingual Plane is held as a surrogate pair. Conversion to and from UTF-8 happens only
// at the edges (files, terminal) through fromUtf8 and toUtf8.
class NK_EXPORT ZString : public std::wstring {
  public:
    ZString() = default;
    ZString(const ZString&) = default;
    ZString(ZString&&) noexcept = default;
    // A null pointer gives the empty text. Code points above U+FFFF become surrogate pairs.
    ZString(const wchar_t* text);
    ZString(const std::wstring& text);
    ZString(std::wstring&& text);
    // Narrow text is read as UTF-8, of which ASCII is a part.
    ZString(const char* text);

    ZString& operator=(const ZString&) = default;
    ZString& operator=(ZString&&) noexcept = default;
    ZString& operator=(const wchar_t* text);
    ZString& operator=(const std::wstring& text);
    ZString& operator=(const char*) = delete;

    bool isEmpty() const { return empty(); }
    void makeEmpty() { clear(); }

    // Up to count code units from pos; a position past the end gives the empty text.
    ZString mid(size_type pos, size_type count = npos) const;

    ZString& operator+=(const std::wstring& text);
    ZString& operator+=(const wchar_t* text);
    ZString& operator+=(wchar_t unit);

    // Code-unit order, the order of every map keyed by ZString.
    bool operator<(const ZString& other) const { return compare(other) < 0; }

    // 0 when equal under Unicode simple case folding; otherwise the sign of the folded order.
    int compareNoCase(const ZString& other) const;
    // Negative when this text sorts before other in the collation of the user's locale (the
    // root collation when no locale is configured).
    int collate(const ZString& other) const;
    // Position of the first match ignoring case (simple case folding), npos when there is none.
    size_type find_ignoreCase(const ZString& text, size_type from = 0) const;
    // Puts to in place of from; firstOnly stops after the first match. Returns the number replaced.
    unsigned replaceSubstr(const ZString& from, const ZString& to, bool firstOnly, bool ignoreCase);

    // Strip Unicode white space.
    ZString& trimLeft();
    ZString& trimRight();

    // Decimal digits of an unsigned 32-bit number.
    void set(unsigned int value);
    // True and the number when the whole text is decimal digits of a value that fits 32 bits;
    // false (value untouched) for the empty text, signs, blanks, letters and overflow.
    bool get(unsigned int& value) const;

    // String resource id of the resource module instance (an HINSTANCE); the empty text and
    // false when it has no such string.
    bool loadResString(unsigned int id, void* instance);

    // Invalid UTF-8 becomes U+FFFD; nothing is dropped silently.
    static ZString fromUtf8(std::string_view utf8);
    // An unpaired surrogate becomes U+FFFD.
    std::string toUtf8() const;
};

// Free, non-template overloads: they win over the standard string's templates for every mix.
NK_EXPORT ZString operator+(const ZString& left, const ZString& right);
NK_EXPORT ZString operator+(const ZString& left, const std::wstring& right);
NK_EXPORT ZString operator+(const ZString& left, const wchar_t* right);
NK_EXPORT ZString operator+(const wchar_t* left, const ZString& right);
