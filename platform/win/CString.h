#pragma once

#include <string>

#include "NkExport.h"
#include "WinTypes.h"

/// MFC's wide string: UTF-16 code units, which may include NUL characters. Wide text that comes
/// in through a constructor, an assignment, an append or Format has each element above 0xFFFF
/// (a character outside the Basic Multilingual Plane in a wide literal) made its surrogate pair.
class NK_EXPORT CString {
  public:
    CString() = default;
    CString(LPCWSTR text);
    CString(LPCWSTR text, int length);
    CString(wchar_t character, int repeat = 1);
    CString(const CString&) = default;
    CString(CString&&) noexcept = default;
    CString& operator=(const CString&) = default;
    CString& operator=(CString&&) noexcept = default;
    CString& operator=(LPCWSTR text);

    int GetLength() const { return static_cast<int>(m_text.size()); }
    bool IsEmpty() const { return m_text.empty(); }
    void Empty() { m_text.clear(); }
    LPCWSTR GetString() const { return m_text.c_str(); }
    operator LPCWSTR() const { return m_text.c_str(); }
    /// Index past the end is misuse.
    wchar_t GetAt(int index) const;
    wchar_t operator[](int index) const { return GetAt(index); }

    /// Ordinal by code unit up to the first NUL of either text, as wcscmp; the comparison
    /// operators below compare the same way.
    int Compare(LPCWSTR text) const;
    int CompareNoCase(LPCWSTR text) const;

    CString& operator+=(const CString& text);
    CString& operator+=(LPCWSTR text);
    CString& operator+=(wchar_t character);

    /// -1 when there is none.
    int Find(wchar_t character, int start = 0) const;
    int Find(LPCWSTR text, int start = 0) const;
    CString Left(int count) const;
    CString Right(int count) const;
    CString Mid(int first, int count) const;
    CString Mid(int first) const;

    /// White space here is the ASCII set: blank, tab, line feed, vertical tab, form feed, return.
    CString& Trim();
    CString& TrimLeft();
    CString& TrimRight();

    /// The string through the MFC resource chain: the current resource handle, each extension
    /// library, then the application. FALSE and the text unchanged when none has it (a string of
    /// length 0 is one that is not there).
    BOOL LoadString(UINT id);

    /// Room for at least minLength characters and a NUL; the content stays.
    LPWSTR GetBuffer(int minLength);
    /// Sets the length to length (room for a NUL after it).
    LPWSTR GetBufferSetLength(int length);
    /// -1: the length becomes that of the text up to its first NUL.
    void ReleaseBuffer(int newLength = -1);

    /// printf-style formatting; as on Windows, %s and %c take wide arguments. The format must be
    /// the caller's own text, never outside input.
    void Format(LPCWSTR format, ...);

    const std::wstring& str() const { return m_text; }

  private:
    std::wstring m_text;
};

NK_EXPORT CString operator+(const CString& left, const CString& right);
NK_EXPORT CString operator+(const CString& left, LPCWSTR right);
NK_EXPORT CString operator+(LPCWSTR left, const CString& right);
NK_EXPORT bool operator==(const CString& left, const CString& right);
NK_EXPORT bool operator==(const CString& left, LPCWSTR right);
NK_EXPORT bool operator==(LPCWSTR left, const CString& right);
NK_EXPORT bool operator!=(const CString& left, const CString& right);
NK_EXPORT bool operator!=(const CString& left, LPCWSTR right);
NK_EXPORT bool operator<(const CString& left, const CString& right);
