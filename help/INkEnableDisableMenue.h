#pragma once

#include "IAfInterface.h"

/// A condition that tells whether a menu item is enabled.
class INkEnableDisableMenue : public IAfInterface {
  public:
    virtual bool isEnabled() = 0;
};
