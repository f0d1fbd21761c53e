#pragma once

#include "NkExport.h"

/// A window of the host's GUI framework. The framework's windows are MFC windows as well, so a
/// run-time cast from IGfWind to CWnd finds the MFC window.
class NK_EXPORT IGfWind {
  public:
    virtual ~IGfWind();
};
