// CString: UTF-16 text with MFC's buffer, search, trim, format and resource members.
#include "CString.h"

#include <algorithm>
#include <cstdarg>
#include <cwchar>
#include <cwctype>
#include <vector>

#include "AfxModuleState.h"
#include "Utf16.h"
#include "WinApi.h"
#include "WinModel.h"

namespace {

bool isSpace(wchar_t c) {
    return c == L' ' || (c >= L'\t' && c <= L'\r');
}

wchar_t lower(wchar_t c) {
    return static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
}

// Ordinal over the code units up to the first NUL of each, as the C string functions compare.
template <typename Map>
int compareUpToNul(const wchar_t* left, const wchar_t* right, Map map) {
    for (;; ++left, ++right) {
        wchar_t a = map(*left), b = map(*right);
        if (a != b) return a < b ? -1 : 1;
        if (a == L'\0') return 0;
    }
}

// The UTF-16 code units of a wide text: an element above 0xFFFF, as a wide literal holds a
// character outside the Basic Multilingual Plane, becomes its surrogate pair.
std::wstring unitsOf(const wchar_t* text, std::size_t length) {
    if (std::all_of(text, text + length, utf16::isUnit)) return std::wstring(text, length);
    std::wstring units;
    units.reserve(length + 8);
    utf16::appendUnits(text, length, units);
    return units;
}

std::wstring unitsOf(const wchar_t* text) {
    return text ? unitsOf(text, std::wcslen(text)) : std::wstring();
}

std::wstring wideFormat(LPCWSTR format) {
    // Windows reads %s and %c of a wide format as wide arguments; here that is %ls and %lc.
    std::wstring out;
    for (const wchar_t* p = format; *p; ++p) {
        out.push_back(*p);
        if (*p != L'%') continue;
        for (++p; *p && std::wcschr(L"-+ #0123456789.*", *p); ++p) out.push_back(*p);
        if (!*p) break;
        if (*p == L's' || *p == L'c') out.push_back(L'l');
        out.push_back(*p);
    }
    return out;
}

}  // namespace

CString::CString(LPCWSTR text) : m_text(unitsOf(text)) {}

CString::CString(LPCWSTR text, int length)
    : m_text(text && length > 0 ? unitsOf(text, static_cast<std::size_t>(length))
                                : std::wstring()) {}

CString::CString(wchar_t character, int repeat) {
    const std::wstring units = unitsOf(&character, 1);
    if (repeat > 0) m_text.reserve(units.size() * static_cast<std::size_t>(repeat));
    for (int i = 0; i < repeat; ++i) m_text += units;
}

CString& CString::operator=(LPCWSTR text) {
    m_text = unitsOf(text);
    return *this;
}

wchar_t CString::GetAt(int index) const {
    if (index < 0 || index >= GetLength()) win_model::misuse("CString::GetAt: index out of range");
    return m_text[static_cast<std::size_t>(index)];
}

int CString::Compare(LPCWSTR text) const {
    return compareUpToNul(m_text.c_str(), text ? text : L"", [](wchar_t c) { return c; });
}

int CString::CompareNoCase(LPCWSTR text) const {
    return compareUpToNul(m_text.c_str(), text ? text : L"", lower);
}

CString& CString::operator+=(const CString& text) {
    m_text += text.m_text;
    return *this;
}

CString& CString::operator+=(LPCWSTR text) {
    m_text += unitsOf(text);
    return *this;
}

CString& CString::operator+=(wchar_t character) {
    m_text += unitsOf(&character, 1);
    return *this;
}

int CString::Find(wchar_t character, int start) const {
    if (start < 0 || start > GetLength()) return -1;
    std::size_t found = m_text.find(character, static_cast<std::size_t>(start));
    return found == std::wstring::npos ? -1 : static_cast<int>(found);
}

int CString::Find(LPCWSTR text, int start) const {
    if (!text || start < 0 || start > GetLength()) return -1;
    std::size_t found = m_text.find(text, static_cast<std::size_t>(start));
    return found == std::wstring::npos ? -1 : static_cast<int>(found);
}

CString CString::Left(int count) const {
    return Mid(0, count);
}

CString CString::Right(int count) const {
    count = std::max(0, std::min(count, GetLength()));
    return Mid(GetLength() - count, count);
}

CString CString::Mid(int first, int count) const {
    first = std::max(0, std::min(first, GetLength()));
    count = std::max(0, std::min(count, GetLength() - first));
    return CString(m_text.data() + first, count);
}

CString CString::Mid(int first) const {
    return Mid(first, GetLength());
}

CString& CString::Trim() {
    return TrimRight().TrimLeft();
}

CString& CString::TrimLeft() {
    std::size_t first = 0;
    while (first < m_text.size() && isSpace(m_text[first])) ++first;
    m_text.erase(0, first);
    return *this;
}

CString& CString::TrimRight() {
    std::size_t end = m_text.size();
    while (end > 0 && isSpace(m_text[end - 1])) --end;
    m_text.erase(end);
    return *this;
}

BOOL CString::LoadString(UINT id) {
    std::wstring_view text;
    if (!win_model::findStringResource(id, text)) return FALSE;
    m_text.assign(text);
    return TRUE;
}

LPWSTR CString::GetBuffer(int minLength) {
    if (minLength < 0) win_model::misuse("CString::GetBuffer: negative length");
    if (static_cast<std::size_t>(minLength) > m_text.size())
        m_text.reserve(static_cast<std::size_t>(minLength));
    m_text.resize(std::max(m_text.size(), static_cast<std::size_t>(minLength)));
    return m_text.data();
}

LPWSTR CString::GetBufferSetLength(int length) {
    if (length < 0) win_model::misuse("CString::GetBufferSetLength: negative length");
    m_text.resize(static_cast<std::size_t>(length));
    return m_text.data();
}

void CString::ReleaseBuffer(int newLength) {
    if (newLength > GetLength())
        win_model::misuse("CString::ReleaseBuffer: length beyond the buffer");
    std::size_t length =
        newLength < 0 ? std::wcslen(m_text.c_str()) : static_cast<std::size_t>(newLength);
    m_text.resize(length);
}

void CString::Format(LPCWSTR format, ...) {
    std::wstring wide = wideFormat(format ? format : L"");
    std::vector<wchar_t> buffer(256);
    while (true) {
        va_list arguments;
        va_start(arguments, format);
        int written = std::vswprintf(buffer.data(), buffer.size(), wide.c_str(), arguments);
        va_end(arguments);
        if (written >= 0) {
            m_text = unitsOf(buffer.data(), static_cast<std::size_t>(written));
            return;
        }
        if (buffer.size() > (1u << 24))
            win_model::misuse("CString::Format: result too long or bad format");
        buffer.resize(buffer.size() * 4);
    }
}

CString operator+(const CString& left, const CString& right) {
    CString result(left);
    result += right;
    return result;
}

CString operator+(const CString& left, LPCWSTR right) {
    CString result(left);
    result += right;
    return result;
}

CString operator+(LPCWSTR left, const CString& right) {
    CString result(left);
    result += right;
    return result;
}

bool operator==(const CString& left, const CString& right) {
    return left.Compare(right) == 0;
}
bool operator==(const CString& left, LPCWSTR right) {
    return left.Compare(right) == 0;
}
bool operator==(LPCWSTR left, const CString& right) {
    return right == left;
}
bool operator!=(const CString& left, const CString& right) {
    return !(left == right);
}
bool operator!=(const CString& left, LPCWSTR right) {
    return !(left == right);
}
bool operator<(const CString& left, const CString& right) {
    return left.Compare(right) < 0;
}
