#pragma once

#include "ZTraceState.h"

// The library's trace switch, named "NKTools".
class ZModuleFlags : public ZTraceState {
  public:
    ZModuleFlags();
};

extern ZModuleFlags g_NKToolsTrace;
