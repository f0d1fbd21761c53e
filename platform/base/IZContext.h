#pragma once

#include "NkExport.h"
#include "ZString.h"

/// Named texts handed between the host's components.
class NK_EXPORT IZContext {
  public:
    virtual ~IZContext();
    /// Adds the parameter, or replaces the value of one of that name; true when it was new.
    virtual bool addParameter(const ZString& name, const ZString& value) = 0;
    /// The empty text when there is no such parameter.
    virtual ZString getParameter(const ZString& name) const = 0;
    virtual ZString getParameter(unsigned index) const = 0;
    virtual ZString getParameterName(unsigned index) const = 0;
};
