#pragma once

#include "NkExport.h"

#include "WinTypes.h"

class CWinApp;
class CDynLinkLibrary;

/// MFC's module state: the application, its instance and the current resource handle, and the
/// chain of extension libraries, front first. There is one, the application's.
struct AFX_MODULE_STATE {
    CWinApp* m_pCurrentWinApp = nullptr;
    HINSTANCE m_hCurrentInstanceHandle = nullptr;
    HINSTANCE m_hCurrentResourceHandle = nullptr;
    LPCWSTR m_lpszCurrentAppName = nullptr;
    CDynLinkLibrary* m_libraryList = nullptr;
};

NK_EXPORT AFX_MODULE_STATE* AfxGetModuleState();
NK_EXPORT HINSTANCE AfxGetResourceHandle();
/// A null handle is misuse, as in MFC.
NK_EXPORT void AfxSetResourceHandle(HINSTANCE resource);
/// The first module of the resource chain that has the string: the current resource handle,
/// each extension library, then the application. Null when none has it.
NK_EXPORT HINSTANCE AfxFindStringResourceHandle(UINT id);
