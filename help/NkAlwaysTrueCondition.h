#pragma once

#include "AfInterface.h"
#include "INkEnableDisableMenue.h"
#include "ZObject.h"

/// The default condition: the menu item is always enabled.
class NkAlwaysTrueCondition : public ZObject,
                              public INkEnableDisableMenue,
                              public AfInterface<NkAlwaysTrueCondition> {
  public:
    bool isEnabled() override { return true; }
};
