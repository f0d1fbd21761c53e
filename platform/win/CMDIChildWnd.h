#pragma once

#include "CFrameWnd.h"
#include "NkExport.h"

class CMDIFrameWnd;

/// A child frame of an MDI main frame; its main frame forgets it when it is destroyed.
class NK_EXPORT CMDIChildWnd : public CFrameWnd {
  public:
    ~CMDIChildWnd() override;
    CMDIFrameWnd* GetMDIFrame() const;
};
