// Reading one setting of the store's tree: its values as texts, numbers and a count.
#include "SettingsRead.h"

namespace settings_read {

// inNode looks a setting up in the store's tree, and the other readers take the pointer it
// returns. Nothing found is no error: a null setting counts 0 values, and an index past the end
// gives an empty string or 0. The pointer leads into the tree itself, so it must not outlive the
// setting there.
ZString keyOf(const ZString& nodePath, const ZString& name) {
    // A setting of the root gets no leading dot.
    return nodePath.empty() ? name : nodePath + L"." + name;
}

const settings_tree::Setting* inNode(std::wstring_view nodePath, std::wstring_view name) {
    const settings_tree::Node* node = settings_tree::findNode(settings_tree::storeRoot(), nodePath);
    if (!node) return nullptr;
    auto found = node->settings.find(name);
    return found == node->settings.end() ? nullptr : &found->second;
}

unsigned countOf(const settings_tree::Setting* setting) {
    return setting ? static_cast<unsigned>(setting->values.size()) : 0;
}

ZString stringAt(const settings_tree::Setting* setting, unsigned index) {
    if (!setting || index >= setting->values.size()) return ZString();
    return settings_tree::toZString(setting->values[index]);
}

unsigned uintAt(const settings_tree::Setting* setting, unsigned index) {
    unsigned value = 0;
    if (setting && index < setting->values.size())
        settings_tree::parseUInt(setting->values[index], value);
    return value;
}

}  // namespace settings_read
