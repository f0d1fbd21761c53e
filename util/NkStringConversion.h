#pragma once

#include "CString.h"
#include "NkExport.h"
#include "ZString.h"

// Conversion between ZString and the GUI's MFC and NUL-terminated wide strings.

/// A null pointer gives the empty text.
NK_EXPORT const ZString convGuiStringToZString(const wchar_t* text);
NK_EXPORT void convGuiStringToZString(const wchar_t* text, ZString& out);
/// The text up to its first NUL character.
NK_EXPORT void convZStringToGuiString(const ZString& text, CString& out);
NK_EXPORT const CString convZStringToGuiString(const ZString& text);
/// Writes at most size characters, the NUL included; a size of 0 or below writes nothing.
NK_EXPORT void convZStringToGuiString(const ZString& text, wchar_t* buffer, int size);
