#pragma once

#include "AfModule.h"

/// The library in the host's module framework: the module "NKTools".
class Module : public AfModule {
  public:
    Module();
    ~Module() override;

    bool init() override;
    bool initGui() override;
    bool exit() override;
};

/// Made last of the library's static objects, destroyed first.
extern Module g_NKToolsModule;
