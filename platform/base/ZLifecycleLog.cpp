#include "ZLifecycleLog.h"

namespace {

ZLifecycleLog::Observer& observer() {
    // Never destroyed: static destructors of libraries still reach it at exit.
    static auto* instance = new ZLifecycleLog::Observer;
    return *instance;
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
