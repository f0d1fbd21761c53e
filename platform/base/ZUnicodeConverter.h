#pragma once

#include "NkExport.h"
#include "ZString.h"

// Conversion between the GUI's NUL-terminated wide strings and ZString.
class NK_EXPORT ZUnicodeConverter {
  public:
    // A null text gives the empty ZString.
    static void convGuiStringToZString(const wchar_t* text, ZString& out);
    // Writes at most size characters, the terminating NUL included; size 0 writes nothing.
    static void convZStringToGuiString(const ZString& text, wchar_t* buffer, unsigned size);
};
