// ZSNodeHandle: the store's operations on the settings below one node path.
#include "ZSNodeHandle.h"

#include "SettingsChanges.h"
#include "SettingsTree.h"
#include "ZSettingsFaultHook.h"

ZSNodeHandle::ZSNodeHandle(const ZString& nodePath) : m_path(nodePath) {
    ZSettingsFaultHook::onOperation(m_path);
    settings_tree::splitPath(m_path);
}

ZSNodeHandle ZSNodeHandle::getSubNode(const ZString& name) const {
    return ZSNodeHandle(keyOf(name));
}

ZString ZSNodeHandle::keyOf(const ZString& name) const {
    return m_path.empty() ? name : m_path + L"." + name;
}

bool ZSNodeHandle::existSetting(const ZString& name, bool searchEverywhere) const {
    return ZSettings::existSetting(keyOf(name), searchEverywhere);
}

unsigned ZSNodeHandle::getCountOfValues(const ZString& name) const {
    return ZSettings::getCountOfValues(keyOf(name));
}

ZString ZSNodeHandle::getStringSetting(const ZString& name, unsigned index) const {
    return ZSettings::getStringSetting(keyOf(name), index);
}

unsigned ZSNodeHandle::getUIntSetting(const ZString& name, unsigned index) const {
    return ZSettings::getUIntSetting(keyOf(name), index);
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
