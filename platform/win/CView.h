#pragma once

#include "CWnd.h"

// A view: a child window of a frame. Its frame forgets it when it is destroyed.
class CView : public CWnd {
  public:
    ~CView() override;
};
