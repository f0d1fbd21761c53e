#pragma once

#include "ZTraceState.h"

/// The library's trace switch, named "NKTools".
class ZModuleFlags : public ZTraceState {
  public:
    ZModuleFlags();
};

/// Made first of the library's static objects and destroyed last.
extern ZModuleFlags g_NKToolsTrace;
