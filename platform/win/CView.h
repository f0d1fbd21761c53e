#pragma once

#include "CWnd.h"
#include "NkExport.h"

/// A view: a child window of a frame. Its frame forgets it when it is destroyed.
class NK_EXPORT CView : public CWnd {
  public:
    ~CView() override;
};
