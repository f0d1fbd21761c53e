// The framework's interface registry: registrations that last as long as their registrator, and
// the look-ups by name.
#include "AfInterfaceRegistrator.h"

#include <algorithm>

#include "NeverDestroyed.h"
#include "ZLifecycleLog.h"

namespace {

std::vector<AfInterfaceRegistry::Entry>& registry() {
    static NeverDestroyed<std::vector<AfInterfaceRegistry::Entry>> entries;
    return entries.get();
}

}  // namespace

IAfInterface::~IAfInterface() = default;

AfInterfaceRegistrator::AfInterfaceRegistrator(const ZString& name, int kind,
                                               AfInterfaceFactory factory,
                                               const ZString& moduleName, long flags) {
    registry().push_back({name, kind, factory, moduleName, flags, this});
    ZLifecycleLog::note(ZLifecycleEvent::Kind::Registered, "interface", name);
}

AfInterfaceRegistrator::~AfInterfaceRegistrator() {
    auto& entries = registry();
    auto mine = std::find_if(entries.begin(), entries.end(),
                             [this](const auto& entry) { return entry.owner == this; });
    if (mine == entries.end()) return;
    ZString name = mine->name;
    entries.erase(mine);
    ZLifecycleLog::note(ZLifecycleEvent::Kind::Withdrawn, "interface", name);
}

IAfInterface* AfInterfaceRegistry::createInterface(const ZString& name) {
    const Entry* entry = find(name);
    return entry && entry->factory ? entry->factory() : nullptr;
}

const AfInterfaceRegistry::Entry* AfInterfaceRegistry::find(const ZString& name) {
    const auto& entries = registry();
    auto latest = std::find_if(entries.rbegin(), entries.rend(),
                               [&](const auto& entry) { return entry.name == name; });
    return latest == entries.rend() ? nullptr : &*latest;
}

const std::vector<AfInterfaceRegistry::Entry>& AfInterfaceRegistry::entries() {
    return registry();
}
