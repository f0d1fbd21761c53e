#pragma once

#include "WinTypes.h"

// Test hooks of this platform.
namespace win_test {

// While set, AfxInitExtensionModule fails.
void failInitExtensionModule(bool fail);

}  // namespace win_test
