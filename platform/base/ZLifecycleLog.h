#pragma once

#include <functional>

#include "NkExport.h"
#include "ZString.h"

/// What the host's libraries register and withdraw (trace switches, modules, interfaces, the
/// short text manager), told to an observer that a host or test installs.
struct ZLifecycleEvent {
    enum class Kind { Registered, Withdrawn };
    Kind kind;
    const char* what;  ///< "trace", "module", "interface", "shortTextManager"
    ZString name;
};

class NK_EXPORT ZLifecycleLog {
  public:
    using Observer = std::function<void(const ZLifecycleEvent&)>;

    /// Returns the observer it replaces; an empty one stops the telling.
    static Observer setObserver(Observer observer);
    /// Tells the observer, when there is one.
    static void note(ZLifecycleEvent::Kind kind, const char* what, const ZString& name);
};
