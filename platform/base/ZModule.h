#pragma once

#include "NkExport.h"
#include "ZObject.h"

/// A component of the host that keeps its own trace switches.
class NK_EXPORT ZModule : public ZObject {
  public:
    ZModule() = default;
    ZModule(const ZModule&) = default;
    ZModule& operator=(const ZModule&) = default;
    ~ZModule() override = default;

    /// Sets up the module's trace switches; the base has none.
    virtual void initTrace();
};
