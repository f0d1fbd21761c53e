#pragma once

#include "CString.h"
#include "ZString.h"

// Conversion between ZString and the GUI's MFC and NUL-terminated wide strings.

const ZString convGuiStringToZString(const wchar_t* text);
void convGuiStringToZString(const wchar_t* text, ZString& out);
// The text up to its first NUL character.
void convZStringToGuiString(const ZString& text, CString& out);
const CString convZStringToGuiString(const ZString& text);
// Writes at most size characters, the NUL included; a size of 0 or below writes nothing.
void convZStringToGuiString(const ZString& text, wchar_t* buffer, int size);
