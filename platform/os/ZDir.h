#pragma once

#include "NkExport.h"
#include "ZString.h"

/// The process-wide working directory.
class NK_EXPORT ZDir {
  public:
    /// False, directory untouched, when it cannot be told.
    static bool getCurrentDirectory(ZString& directory);
    /// Backslashes count as separators. False when the directory cannot be entered.
    static bool chdir(const ZString& directory);
};
