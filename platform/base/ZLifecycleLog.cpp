// The observer told of each registration and withdrawal.
#include "ZLifecycleLog.h"

#include "NeverDestroyed.h"

namespace {

ZLifecycleLog::Observer& observer() {
    static NeverDestroyed<ZLifecycleLog::Observer> instance;
    return instance.get();
}

}  // namespace

ZLifecycleLog::Observer ZLifecycleLog::setObserver(Observer next) {
    Observer previous = std::move(observer());
    observer() = std::move(next);
    return previous;
}

void ZLifecycleLog::note(ZLifecycleEvent::Kind kind, const char* what, const ZString& name) {
    if (observer()) observer()({kind, what, name});
}
