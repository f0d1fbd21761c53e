// The library's entry point: it joins the host's MFC chain of resources and classes on process
// attach and leaves it on process detach.
#include <new>

#include "Afx.h"
#include "NkExport.h"

namespace {
AFX_EXTENSION_MODULE NKToolsDLL;
}  // namespace

extern "C" NK_EXPORT BOOL DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        if (!AfxInitExtensionModule(NKToolsDLL, instance)) return FALSE;
        // The chain owns the object; AfxTermExtensionModule deletes it.
        new (std::nothrow) CDynLinkLibrary(NKToolsDLL, FALSE);
    } else if (reason == DLL_PROCESS_DETACH) {
        AfxTermExtensionModule(NKToolsDLL, FALSE);
    }
    return TRUE;
}
