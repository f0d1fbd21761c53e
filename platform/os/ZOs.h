#pragma once

#include "NkExport.h"
#include "ZString.h"

/// Operating-system services of the host.
class NK_EXPORT ZOs {
  public:
    /// True and the value when the variable exists, also when it is empty; false and value
    /// untouched otherwise. An empty name or one holding "=" throws ZBaseException.
    static bool getEnv(const ZString& name, ZString& value);

    /// Loads a library as AfxLoadLibrary does; null when it cannot be loaded.
    static void* afxLoadLibrary(const ZString& fileName);
    /// Frees a library that afxLoadLibrary gave; false when that fails.
    static bool afxFreeLibrary(void* library);
};
