#pragma once

#include <string>

#include "CWinThread.h"
#include "NkExport.h"
#include "WinTypes.h"

/// The application object. Making it makes it the application of the module state, with the
/// running program as its instance and resource handle; there is one at a time.
class NK_EXPORT CWinApp : public CWinThread {
  public:
    /// Without a name the application is named after the program's file name.
    explicit CWinApp(LPCWSTR appName = nullptr);
    ~CWinApp() override;

    LPCWSTR m_pszAppName;

  private:
    std::wstring m_appName;
};

NK_EXPORT CWinApp* AfxGetApp();
