#pragma once

#include "AfInterface.h"
#include "INkEnableDisableMenue.h"
#include "ZObject.h"

/// Holds while the application's active frame shows a view.
class NkIsViewOpenCondition : public ZObject,
                              public INkEnableDisableMenue,
                              public AfInterface<NkIsViewOpenCondition> {
  public:
    bool isEnabled() override;
};
