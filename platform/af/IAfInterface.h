#pragma once

// Root of the interfaces that modules contribute to the framework's registry.
class IAfInterface {
  public:
    virtual ~IAfInterface() = default;
    // Gives the object back.
    virtual void release() = 0;
    // Deletes the object.
    virtual void destroy() = 0;
};
