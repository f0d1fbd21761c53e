#pragma once

#include "AfActionCallingContext.h"
#include "NkExport.h"
#include "ZObject.h"
#include "ZString.h"

/// A command of the host, known by name.
class NK_EXPORT AfAction : public ZObject {
  public:
    explicit AfAction(const ZString& name) : m_name(name) {}

    const ZString& getName() const { return m_name; }
    /// The action's verdict whether it can run in the context; true unless overridden.
    virtual bool isExecutable(AfActionCallingContext& context);

  private:
    ZString m_name;
};
