#pragma once

#include <algorithm>
#include <string_view>

/// Whether text ends in suffix, ASCII letters matching in either case, as file systems match the
/// extensions (".dll", ".chm") that the platform layers look for.
inline bool endsWithNoCase(std::wstring_view text, std::wstring_view suffix) {
    auto lower = [](wchar_t c) { return c >= L'A' && c <= L'Z' ? wchar_t(c - L'A' + L'a') : c; };
    return text.size() >= suffix.size() &&
           std::equal(suffix.begin(), suffix.end(), text.end() - suffix.size(),
                      [&](wchar_t a, wchar_t b) { return lower(a) == lower(b); });
}
