#pragma once

#include <string>

#include "ZString.h"

/// Text from settings files as UTF-8 for a terminal: control characters, which could move the
/// cursor or change the terminal's state, are shown escaped (\n, \t, \r, \u001b), and a byte
/// that is not UTF-8 (carried from a file name) as \xHH.
std::string printable(const ZString& text);
/// The printable text in double quotes.
std::string quoted(const ZString& text);
/// Text as UTF-8 for JSON, which escapes control characters itself: a byte that is not UTF-8
/// (carried from a file name) as \xHH, as messages show it.
std::string jsonText(const ZString& text);
