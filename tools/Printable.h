#pragma once

#include <string>

#include "ZString.h"

// Text from settings files as UTF-8 for a terminal: control characters, which could move the
// cursor or change the terminal's state, are shown escaped (\n, \t, \r, \u001b).
std::string printable(const ZString& text);
