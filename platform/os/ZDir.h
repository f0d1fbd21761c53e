#pragma once

#include "ZString.h"

// The process-wide working directory.
class ZDir {
  public:
    // False, directory untouched, when it cannot be told.
    static bool getCurrentDirectory(ZString& directory);
    // Backslashes count as separators. False when the directory cannot be entered.
    static bool chdir(const ZString& directory);
};
