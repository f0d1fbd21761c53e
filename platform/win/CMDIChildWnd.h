#pragma once

#include "CFrameWnd.h"

class CMDIFrameWnd;

// A child frame of an MDI main frame; its main frame forgets it when it is destroyed.
class CMDIChildWnd : public CFrameWnd {
  public:
    ~CMDIChildWnd() override;
    CMDIFrameWnd* GetMDIFrame() const;
};
