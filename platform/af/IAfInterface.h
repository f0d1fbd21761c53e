#pragma once

#include "NkExport.h"

/// Root of the interfaces that modules contribute to the framework's registry.
class NK_EXPORT IAfInterface {
  public:
    virtual ~IAfInterface();
    /// Gives the object back.
    virtual void release() = 0;
    /// Deletes the object.
    virtual void destroy() = 0;
};
