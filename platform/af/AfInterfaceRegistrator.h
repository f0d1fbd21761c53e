#pragma once

#include <vector>

#include "IAfInterface.h"
#include "NkExport.h"
#include "ZString.h"

/// Makes a new object of a registered implementation; null when it cannot.
using AfInterfaceFactory = IAfInterface* (*)();

/// A registration in the framework's interface registry, for as long as the object lives. Names
/// are "Implementation:Interface", or an interface's name alone for its only implementation.
class NK_EXPORT AfInterfaceRegistrator {
  public:
    /// kind and flags are the registry's classification of the entry; they are kept and told.
    AfInterfaceRegistrator(const ZString& name, int kind, AfInterfaceFactory factory,
                           const ZString& moduleName, long flags);
    AfInterfaceRegistrator(const AfInterfaceRegistrator&) = delete;
    AfInterfaceRegistrator& operator=(const AfInterfaceRegistrator&) = delete;
    ~AfInterfaceRegistrator();
};

/// The registry's look-ups. A name registered twice finds its latest registration.
class NK_EXPORT AfInterfaceRegistry {
  public:
    struct Entry {
        ZString name;
        int kind;
        AfInterfaceFactory factory;
        ZString moduleName;
        long flags;
        const AfInterfaceRegistrator* owner;
    };

    /// A new object from the factory registered under name; null when there is none.
    static IAfInterface* createInterface(const ZString& name);
    /// Null when nothing is registered under name.
    static const Entry* find(const ZString& name);
    /// In registration order.
    static const std::vector<Entry>& entries();
};
