#pragma once

#include "NkExport.h"
#include "ZString.h"

/// Conversion between the GUI's NUL-terminated wide strings and ZString.
class NK_EXPORT ZUnicodeConverter {
  public:
    /// A null text gives the empty ZString.
    static void convGuiStringToZString(const wchar_t* text, ZString& out);
    /// Writes at most size UTF-16 code units, the terminating NUL included (an element above
    /// 0xFFFF is its surrogate pair); size 0 writes nothing.
    static void convZStringToGuiString(const ZString& text, wchar_t* buffer, unsigned size);
};
