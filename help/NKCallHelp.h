#pragma once

#include "AfInterface.h"
#include "INKCallHelp.h"
#include "ZObject.h"

/// The error help of the online help dispatcher, for modules that reach it through the registry.
class NKCallHelp : public ZObject, public INKCallHelp, public AfInterface<NKCallHelp> {
  public:
    HWND showErrorHelp(const ZString& errorNumber, const ZString& text) override;
};
