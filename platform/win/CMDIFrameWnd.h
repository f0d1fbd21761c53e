#pragma once

#include "CFrameWnd.h"
#include "NkExport.h"

class CMDIChildWnd;

class NK_EXPORT CMDIFrameWnd : public CFrameWnd {
  public:
    /// The active child frame, or this frame when no child is active.
    CFrameWnd* GetActiveFrame() override;
    CMDIChildWnd* MDIGetActive(BOOL* maximized = nullptr) const;
    /// child must be a child frame of this frame; null activates none.
    void MDIActivate(CMDIChildWnd* child);

  private:
    friend class CMDIChildWnd;
    CMDIChildWnd* m_pActiveChild = nullptr;
};
