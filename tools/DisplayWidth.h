#pragma once

#include <cstddef>
#include <string_view>

/// The columns a terminal gives UTF-8 text: wide and fullwidth East Asian characters take two,
/// combining marks and zero-width characters none, every other character one. Meant for
/// printable text, which holds no control characters.
std::size_t displayWidth(std::string_view utf8);
