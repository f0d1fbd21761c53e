// The store's fault hook: counts operations, throws at the armed one or key, and records keys.
#include "ZSettingsFaultHook.h"

#include <map>

#include "NeverDestroyed.h"
#include "SettingsRead.h"
#include "ZBaseException.h"

namespace {

struct Faults {
    unsigned count = 0;
    unsigned failAt = 0;
    bool keyArmed = false;
    std::wstring key;
    bool recording = false;
    std::map<std::wstring, unsigned> keys;
};

Faults& faults() {
    static NeverDestroyed<Faults> instance;
    return instance.get();
}

}  // namespace

void ZSettingsFaultHook::failAt(unsigned n) {
    faults().failAt = n == 0 ? 0 : faults().count + n;
}

void ZSettingsFaultHook::failOnKey(const ZString& key) {
    faults().keyArmed = true;
    faults().key = key;
}

void ZSettingsFaultHook::reset() {
    faults() = Faults();
}

unsigned ZSettingsFaultHook::operationCount() {
    return faults().count;
}

void ZSettingsFaultHook::recordKeys(bool on) {
    faults().recording = on;
}

unsigned ZSettingsFaultHook::operationsOn(const ZString& key) {
    auto found = faults().keys.find(key);
    return found == faults().keys.end() ? 0 : found->second;
}

std::vector<ZString> ZSettingsFaultHook::recordedKeys() {
    std::vector<ZString> keys;
    for (const auto& entry : faults().keys) keys.emplace_back(entry.first);
    return keys;
}

namespace {

// Counts one operation and throws when it is armed; key gives the operation's key, built only
// when recording, an armed key or the failure needs it.
template <typename Key>
void countOperation(Key key) {
    Faults& state = faults();
    ++state.count;
    if (state.recording) ++state.keys[key()];
    if (state.count == state.failAt) {
        state.failAt = 0;
        const std::wstring& failed = key();
        throw ZBaseException(ZString("injected settings failure at operation ") +
                             ZString(std::to_wstring(state.count)) + L" on \"" + failed + L"\"");
    }
    if (!state.keyArmed) return;
    const std::wstring& armed = key();
    if (armed == state.key)
        throw ZBaseException(ZString("injected settings failure on \"") + armed + L"\"");
}

}  // namespace

void ZSettingsFaultHook::onOperation(const std::wstring& key) {
    countOperation([&key]() -> const std::wstring& { return key; });
}

void ZSettingsFaultHook::onOperation(const ZString& nodePath, const ZString& name) {
    countOperation([&] { return settings_read::keyOf(nodePath, name); });
}
