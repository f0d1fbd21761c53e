// Trace switches by name: a switch turned on before its ZTraceState is made starts on.
#include "ZTraceState.h"

#include <map>

#include "NeverDestroyed.h"
#include "ZLifecycleLog.h"

namespace {

struct TraceRegistry {
    std::map<ZString, bool> wanted;
    std::multimap<ZString, ZTraceState*> alive;
};

TraceRegistry& registry() {
    static NeverDestroyed<TraceRegistry> instance;
    return instance.get();
}

}  // namespace

ZTraceState::ZTraceState(const ZString& name) : m_name(name) {
    TraceRegistry& traces = registry();
    auto wanted = traces.wanted.find(name);
    m_on = wanted != traces.wanted.end() && wanted->second;
    traces.alive.emplace(name, this);
    ZLifecycleLog::note(ZLifecycleEvent::Kind::Registered, "trace", name);
}

ZTraceState::~ZTraceState() {
    ZLifecycleLog::note(ZLifecycleEvent::Kind::Withdrawn, "trace", m_name);
    auto& alive = registry().alive;
    auto [first, last] = alive.equal_range(m_name);
    for (auto it = first; it != last; ++it) {
        if (it->second == this) {
            alive.erase(it);
            break;
        }
    }
}

void ZTraceState::setState(const ZString& name, bool on) {
    TraceRegistry& traces = registry();
    traces.wanted[name] = on;
    auto [first, last] = traces.alive.equal_range(name);
    for (auto it = first; it != last; ++it) it->second->m_on = on;
}

bool ZTraceState::exists(const ZString& name) {
    return registry().alive.count(name) > 0;
}
