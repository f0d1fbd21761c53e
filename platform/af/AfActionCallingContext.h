#pragma once

#include "NkExport.h"
#include "ZContext.h"

/// The context an action is asked or run in: named texts, and the context it was called from.
class NK_EXPORT AfActionCallingContext : public ZContext {
  public:
    /// parent is the context this one is called from, or null; it is not owned.
    explicit AfActionCallingContext(AfActionCallingContext* parent);
    AfActionCallingContext(const AfActionCallingContext&) = default;
    AfActionCallingContext& operator=(const AfActionCallingContext&) = default;
    ~AfActionCallingContext() override;

    AfActionCallingContext* getParent() const { return m_parent; }

  private:
    AfActionCallingContext* m_parent;
};
