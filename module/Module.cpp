// The library's module object and its trace switch.
#include "Module.h"

#include "ZModuleFlags.h"

ZModuleFlags::ZModuleFlags() : ZTraceState(L"NKTools") {}

Module::Module() : AfModule(L"NKTools", false, 1000.0) {}

Module::~Module() = default;

bool Module::init() {
    return true;
}

bool Module::initGui() {
    return true;
}

bool Module::exit() {
    return true;
}
