#pragma once

/// Marks T as an implementation of a registered interface.
template <class T>
class AfInterface {
  public:
    virtual ~AfInterface() = default;
};
