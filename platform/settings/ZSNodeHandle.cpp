// ZSNodeHandle: the store's operations on the settings below one node path.
#include "ZSNodeHandle.h"

#include "SettingsChanges.h"
#include "SettingsRead.h"
#include "SettingsTree.h"
#include "ZSettingsFaultHook.h"

namespace {

// A name of one element is found in the handle's node without joining a key, as the node's path
// was checked when the handle was bound; any other name takes the way of its full key.
bool isPlain(const ZString& name) {
    return !name.empty() && name.find(L'.') == ZString::npos;
}

const settings_tree::Setting* plainSetting(const ZString& nodePath, const ZString& name) {
    ZSettingsFaultHook::onOperation(nodePath, name);
    return settings_read::inNode(nodePath, name);
}

}  // namespace

ZSNodeHandle::ZSNodeHandle(const ZString& nodePath) : m_path(nodePath) {
    ZSettingsFaultHook::onOperation(m_path);
    settings_tree::splitPath(m_path);
}

ZSNodeHandle ZSNodeHandle::getSubNode(const ZString& name) const {
    return ZSNodeHandle(keyOf(name));
}

ZString ZSNodeHandle::keyOf(const ZString& name) const {
    return settings_read::keyOf(m_path, name);
}

bool ZSNodeHandle::existSetting(const ZString& name, bool searchEverywhere) const {
    if (!isPlain(name)) return ZSettings::existSetting(keyOf(name), searchEverywhere);
    return plainSetting(m_path, name) != nullptr;
}

unsigned ZSNodeHandle::getCountOfValues(const ZString& name) const {
    if (!isPlain(name)) return ZSettings::getCountOfValues(keyOf(name));
    return settings_read::countOf(plainSetting(m_path, name));
}

ZString ZSNodeHandle::getStringSetting(const ZString& name, unsigned index) const {
    if (!isPlain(name)) return ZSettings::getStringSetting(keyOf(name), index);
    return settings_read::stringAt(plainSetting(m_path, name), index);
}

unsigned ZSNodeHandle::getUIntSetting(const ZString& name, unsigned index) const {
    if (!isPlain(name)) return ZSettings::getUIntSetting(keyOf(name), index);
    return settings_read::uintAt(plainSetting(m_path, name), index);
}

bool ZSNodeHandle::addStringSetting(const ZString& name, const ZString& type,
                                    const std::vector<ZString>* allowedValues,
                                    ZSettings::creationFlag flag) const {
    return ZSettings::addStringSetting(keyOf(name), type, allowedValues, flag);
}

bool ZSNodeHandle::addUIntSetting(const ZString& name, const ZString& type,
                                  const std::vector<ZString>* allowedValues,
                                  ZSettings::creationFlag flag) const {
    return ZSettings::addUIntSetting(keyOf(name), type, allowedValues, flag);
}

void ZSNodeHandle::setStringSetting(const ZString& name, const ZString& value,
                                    unsigned index) const {
    ZSettings::setStringSetting(keyOf(name), value, index);
}

void ZSNodeHandle::setUIntSetting(const ZString& name, unsigned value, unsigned index) const {
    ZSettings::setUIntSetting(keyOf(name), value, index);
}

void ZSNodeHandle::clearNode(bool recursive) const {
    ZSettingsFaultHook::onOperation(m_path);
    settings_tree::Node* node = settings_tree::findNode(settings_tree::storeRoot(), m_path);
    if (!node) return;
    settings_changes::beforeClear(m_path, *node, recursive);
    node->settings.clear();
    if (recursive) node->nodes.clear();
}
