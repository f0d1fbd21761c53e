#pragma once

#include <string>

#include "ZString.h"

/// Outside text (settings, file names, arguments) as UTF-8 for a terminal, by one rule that
/// every table cell, message and JSON string of nkhost follows: a backslash shows as \\, so
/// that \xHH always means a byte that is not UTF-8 (carried from a file name); tab, line feed
/// and carriage return as \t, \n and \r; every other control character (C0, DEL, C1), which
/// could move the cursor or change the terminal's state, as \u00HH. Everything else is as is.
std::string printable(const ZString& text);
/// A file name (bytes, mostly UTF-8) by the same rule.
std::string printableFileName(const std::string& bytes);
/// The printable text in double quotes.
std::string quoted(const ZString& text);
/// A JSON value carries the printable text, which JSON then escapes as any string: a byte that
/// is not UTF-8 arrives as the four characters \xE9, a backslash as two backslashes.
std::string jsonText(const ZString& text);
/// A message of the libraries, whose file names are already shown by the rule (backslashes
/// doubled, carried bytes as \xHH): only its control characters are escaped.
std::string printableMessage(const std::string& utf8);
