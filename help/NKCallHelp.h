#pragma once

#include "AfInterface.h"
#include "INKCallHelp.h"
#include "ZObject.h"

class NKCallHelp : public ZObject, public INKCallHelp, public AfInterface<NKCallHelp> {
  public:
    HWND showErrorHelp(const ZString& errorNumber, const ZString& text) override;
};
