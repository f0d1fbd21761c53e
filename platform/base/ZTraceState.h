#pragma once

#include "NkExport.h"
#include "ZString.h"

/// A named trace switch. The host turns switches on and off by name, also before a switch of
/// that name exists: a switch built later starts in the state last set for its name.
class NK_EXPORT ZTraceState {
  public:
    explicit ZTraceState(const ZString& name);
    ZTraceState(const ZTraceState&) = delete;
    ZTraceState& operator=(const ZTraceState&) = delete;
    virtual ~ZTraceState();

    const ZString& getName() const { return m_name; }
    bool isOn() const { return m_on; }

    /// Switches every live switch of that name, and those built later.
    static void setState(const ZString& name, bool on);
    /// Whether a switch of that name is alive now.
    static bool exists(const ZString& name);

  private:
    ZString m_name;
    bool m_on = false;
};
