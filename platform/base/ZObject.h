#pragma once

#include <iosfwd>

#include "NkExport.h"

class ZContext;

/// Base of the host's exported classes.
class NK_EXPORT ZObject {
  public:
    ZObject() = default;
    ZObject(const ZObject&) = default;
    ZObject& operator=(const ZObject&) = default;
    virtual ~ZObject() = default;

    virtual const char* getClassName() const;
    virtual void erase();
    /// Writes the class name; the base uses no context.
    virtual void dump(std::wostream& out, ZContext* context) const;
    virtual void dump(std::ostream& out) const;
};
