#pragma once

#include "ZObject.h"

// A component of the host that keeps its own trace switches.
class ZModule : public ZObject {
  public:
    ZModule() = default;
    ZModule(const ZModule&) = default;
    ZModule& operator=(const ZModule&) = default;
    ~ZModule() override = default;

    virtual void initTrace();
};
