#pragma once

#include "CObject.h"
#include "NkExport.h"

class CWnd;

/// MFC's thread object; the application object is the one of the only thread.
class NK_EXPORT CWinThread : public CObject {
  public:
    CWinThread();
    CWinThread(const CWinThread&) = delete;
    CWinThread& operator=(const CWinThread&) = delete;
    ~CWinThread() override;

    virtual CWnd* GetMainWnd() { return m_pMainWnd; }

    CWnd* m_pMainWnd = nullptr;
};

/// The current thread object, null when there is none.
NK_EXPORT CWinThread* AfxGetThread();
