#pragma once

#include "CObject.h"
#include "NkExport.h"
#include "WinTypes.h"

struct AFX_EXTENSION_MODULE;

/// An extension library's place in the MFC chain of resources: made, it joins the front of the
/// module state's list; destroyed, it leaves it.
class NK_EXPORT CDynLinkLibrary : public CObject {
  public:
    CDynLinkLibrary(AFX_EXTENSION_MODULE& state, BOOL system = FALSE);
    /// A library whose resources lie in another module.
    CDynLinkLibrary(HINSTANCE module, HINSTANCE resource);
    CDynLinkLibrary(const CDynLinkLibrary&) = delete;
    CDynLinkLibrary& operator=(const CDynLinkLibrary&) = delete;
    ~CDynLinkLibrary() override;

    HMODULE m_hModule;
    HINSTANCE m_hResource;
    BOOL m_bSystem;
    CDynLinkLibrary* m_pNextDLL = nullptr;

  private:
    void join();
};
