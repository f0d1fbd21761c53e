#pragma once

#include <new>

#include "IAfInterface.h"

/// Completes an implementation T of a registered interface: release and destroy delete the
/// object, and createInstance is the factory that the registry calls.
template <class T>
class AfBaseClass : public T {
  public:
    void release() override { this->destroy(); }
    void destroy() override { delete this; }

    /// Null when there is no memory for the object.
    static IAfInterface* createInstance() {
        AfBaseClass* object = new (std::nothrow) AfBaseClass();
        return object ? static_cast<IAfInterface*>(object) : nullptr;
    }
};
