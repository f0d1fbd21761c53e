// The events the test libraries tell the program that loads them.
#include "EventLog.h"

std::vector<std::string>& testEvents() {
    static std::vector<std::string> events;
    return events;
}

extern "C" __attribute__((visibility("default"))) void nkTestEvent(const char* event) {
    testEvents().emplace_back(event);
}
