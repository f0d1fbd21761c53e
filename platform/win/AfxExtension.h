#pragma once

#include "NkExport.h"

#include "WinTypes.h"

/// An extension library's record for MFC's extension-library functions.
struct AFX_EXTENSION_MODULE {
    BOOL bInitialized = FALSE;
    HMODULE hModule = nullptr;
    HMODULE hResource = nullptr;
};

/// The module becomes the library's own resources too; FALSE when a test made it fail.
NK_EXPORT BOOL AfxInitExtensionModule(AFX_EXTENSION_MODULE& state, HMODULE module);
/// Deletes the chain entries of the library (all entries when all is TRUE).
NK_EXPORT void AfxTermExtensionModule(AFX_EXTENSION_MODULE& state, BOOL all = FALSE);

NK_EXPORT HINSTANCE AfxLoadLibrary(LPCWSTR fileName);
NK_EXPORT BOOL AfxFreeLibrary(HINSTANCE library);
