#pragma once

#include "WinTypes.h"

// An extension library's record for MFC's extension-library functions.
struct AFX_EXTENSION_MODULE {
    BOOL bInitialized = FALSE;
    HMODULE hModule = nullptr;
    HMODULE hResource = nullptr;
};

BOOL AfxInitExtensionModule(AFX_EXTENSION_MODULE& state, HMODULE module);
// Deletes the chain entries of the library (all entries when all is TRUE).
void AfxTermExtensionModule(AFX_EXTENSION_MODULE& state, BOOL all = FALSE);

HINSTANCE AfxLoadLibrary(LPCWSTR fileName);
BOOL AfxFreeLibrary(HINSTANCE library);
