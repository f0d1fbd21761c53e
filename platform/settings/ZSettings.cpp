// ZSettings: reading, adding, replacing and deleting settings of the store, and reading and
// writing settings files.
#include "ZSettings.h"

#include <memory>
#include <new>
#include <string_view>

#include "FileBytes.h"
#include "SettingsChanges.h"
#include "SettingsFile.h"
#include "SettingsRead.h"
#include "SettingsSave.h"
#include "SettingsTree.h"
#include "ZBaseException.h"
#include "ZSNodeHandle.h"
#include "ZSettingsDocument.h"
#include "ZSettingsFaultHook.h"

const ZString DS_STRING("DS_STRING");
const ZString DS_UINT("DS_UINT");

using settings_tree::Node;
using settings_tree::Setting;

namespace {

Node& root() {
    return settings_tree::storeRoot();
}

[[noreturn]] void refuse(const ZString& key, const char* reason) {
    throw ZBaseException(ZString("setting \"") + key + L"\": " + ZString(reason));
}

template <typename Map>
bool listNames(std::list<ZString>& list, const ZSNodeHandle& handle, bool recursive,
               Map Node::*member) {
    ZSettingsFaultHook::onOperation(handle.getPath());
    if (recursive) refuse(handle.getPath(), "recursive listing is not supported");
    list.clear();
    const Node* node = settings_tree::findNode(root(), handle.getPath());
    if (!node) return false;
    for (const auto& entry : node->*member) list.push_back(settings_tree::toZString(entry.first));
    return true;
}

void checkType(const ZString& key, const ZString& type) {
    if (type != DS_STRING && type != DS_UINT) refuse(key, "unknown data type");
}

void checkValue(const ZString& key, const Setting& setting, const ZString& value) {
    unsigned number = 0;
    if (setting.isUInt && !value.get(number)) refuse(key, "value is not an unsigned 32-bit number");
}

bool addSetting(const ZString& key, const ZString& type, const std::vector<ZString>* allowed) {
    ZSettingsFaultHook::onOperation(key);
    if (allowed) refuse(key, "lists of allowed values are not supported");
    checkType(key, type);
    settings_tree::SettingKey split = settings_tree::splitKey(key);
    Node& node = settings_tree::makeNode(root(), split.nodePath);
    if (node.settings.find(split.name) != node.settings.end()) return false;
    settings_changes::beforeChange(root(), key);
    Setting& setting = node.settings[settings_tree::toUnits(split.name)];
    setting.isUInt = type == DS_UINT;
    return true;
}

Setting& settingToSet(const ZString& key, unsigned index) {
    Setting* setting = settings_tree::findSetting(root(), key);
    if (!setting) refuse(key, "cannot set a value of a setting that does not exist");
    if (index > setting->values.size()) refuse(key, "value index beyond the number of values");
    return *setting;
}

void putValue(const ZString& key, Setting& setting, std::wstring_view value, unsigned index) {
    settings_changes::beforeChange(root(), key);
    setting.values.put(index, settings_tree::toUnits(value));
}

}  // namespace

bool ZSettings::getListOfNodes(std::list<ZString>& list, const ZSNodeHandle& node, bool recursive) {
    return listNames(list, node, recursive, &Node::nodes);
}

bool ZSettings::getListOfSettings(std::list<ZString>& list, const ZSNodeHandle& node,
                                  bool recursive) {
    return listNames(list, node, recursive, &Node::settings);
}

bool ZSettings::existSetting(const ZString& key, bool) {
    ZSettingsFaultHook::onOperation(key);
    return settings_tree::findSetting(root(), key) != nullptr;
}

unsigned ZSettings::getCountOfValues(const ZString& key) {
    ZSettingsFaultHook::onOperation(key);
    return settings_read::countOf(settings_tree::findSetting(root(), key));
}

ZString ZSettings::getStringSetting(const ZString& key, unsigned index) {
    ZSettingsFaultHook::onOperation(key);
    return settings_read::stringAt(settings_tree::findSetting(root(), key), index);
}

unsigned ZSettings::getUIntSetting(const ZString& key, unsigned index) {
    ZSettingsFaultHook::onOperation(key);
    return settings_read::uintAt(settings_tree::findSetting(root(), key), index);
}

ZString ZSettings::getSettingType(const ZString& key) {
    ZSettingsFaultHook::onOperation(key);
    const Setting* setting = settings_tree::findSetting(root(), key);
    if (!setting) return ZString();
    return setting->isUInt ? DS_UINT : DS_STRING;
}

void ZSettings::setStringSetting(const ZString& key, const ZString& value, unsigned index) {
    ZSettingsFaultHook::onOperation(key);
    Setting& setting = settingToSet(key, index);
    checkValue(key, setting, value);
    putValue(key, setting, value, index);
}

void ZSettings::setUIntSetting(const ZString& key, unsigned value, unsigned index) {
    ZSettingsFaultHook::onOperation(key);
    putValue(key, settingToSet(key, index), std::to_wstring(value), index);
}

void ZSettings::replaceSetting(const ZString& key, const ZString& type,
                               const std::vector<ZString>& values) {
    ZSettingsFaultHook::onOperation(key);
    checkType(key, type);
    Setting replacement;
    replacement.isUInt = type == DS_UINT;
    for (const ZString& value : values) {
        checkValue(key, replacement, value);
        replacement.values.push_back(settings_tree::toUnits(value));
    }
    settings_tree::SettingKey split = settings_tree::splitKey(key);
    settings_changes::beforeChange(root(), key);
    // Looked up before it is made: making walks a path split into a list.
    Node* node = settings_tree::findNode(root(), split.nodePath);
    if (!node) node = &settings_tree::makeNode(root(), split.nodePath);
    auto found = node->settings.find(split.name);
    if (found != node->settings.end())
        found->second = std::move(replacement);
    else
        node->settings.emplace(settings_tree::toUnits(split.name), std::move(replacement));
}

bool ZSettings::addStringSetting(const ZString& key, const ZString& type,
                                 const std::vector<ZString>* allowedValues, creationFlag) {
    return addSetting(key, type, allowedValues);
}

bool ZSettings::addUIntSetting(const ZString& key, const ZString& type,
                               const std::vector<ZString>* allowedValues, creationFlag) {
    return addSetting(key, type, allowedValues);
}

bool ZSettings::deleteSetting(const ZString& key) {
    ZSettingsFaultHook::onOperation(key);
    settings_tree::SettingKey split = settings_tree::splitKey(key);
    Node* node = settings_tree::findNode(root(), split.nodePath);
    if (!node) return false;
    auto found = node->settings.find(split.name);
    if (found == node->settings.end()) return false;
    settings_changes::beforeChange(root(), key);
    node->settings.erase(found);
    return true;
}

bool ZSettings::readSettings(const ZString& fileName, creationFlag flag,
                             const ZString& targetNode) {
    ZSettingsFaultHook::onOperation(fileName);
    ZSettingsDocument document;
    try {
        document.m_fileName = fileName;
        file_bytes::Outcome read;
        settings_tree::Node tree = settings_file::parseFile(
            fileName.toFileName(), fileName.withEscapedBytes().toUtf8(), read,
            [&document](std::string_view bytes) {
                settings_save::Fingerprint seen = settings_save::fingerprintOf(bytes);
                document.m_size = seen.size;
                document.m_hash = seen.hash;
            });
        if (!read)
            throw ZBaseException(fileName.withEscapedBytes() + L": cannot read: " +
                                 ZString::fromUtf8(file_bytes::describe(read)));
        document.m_tree = std::make_unique<Node>(std::move(tree));
    } catch (const std::bad_alloc&) {
        throw ZBaseException(fileName.withEscapedBytes() + L": out of memory");
    }
    return mergeDocument(std::move(document), flag, targetNode);
}

bool ZSettings::readSettings(ZSettingsDocument&& document, creationFlag flag,
                             const ZString& targetNode) {
    ZSettingsFaultHook::onOperation(document.fileName());
    return mergeDocument(std::move(document), flag, targetNode);
}

// Parsing and checking are complete before the store is touched, so a refused file changes
// nothing.
bool ZSettings::mergeDocument(ZSettingsDocument&& document, creationFlag flag,
                              const ZString& targetNode) {
    if (!document.m_tree) throw ZBaseException(document.fileName() + L": already read");
    Node& read = *document.m_tree;
    std::size_t targetDepth = settings_tree::splitPath(targetNode).size();
    if (targetDepth + settings_tree::height(read) > settings_tree::kMaxDepth)
        throw ZBaseException(document.fileName().withEscapedBytes() + L": below \"" + targetNode +
                             L"\" its nodes would nest deeper than " +
                             ZString(std::to_wstring(settings_tree::kMaxDepth)));
    bool whole = targetNode.empty() && flag == createMissing;
    try {
        Node& target = settings_tree::makeNode(root(), targetNode);
        if (whole) {
            settings_changes::follow(read);
            settings_save::remember(document.fileName().toFileName(),
                                    {document.m_size, document.m_hash});
        }
        settings_tree::merge(target, std::move(read), flag == createMissing);
    } catch (const std::bad_alloc&) {
        throw ZBaseException(document.fileName().withEscapedBytes() + L": out of memory");
    }
    document.m_tree.reset();
    return true;
}

ZString ZSettings::writeSettings(const ZString& fileName, const ZString& nodePath, saveRule rule) {
    ZSettingsFaultHook::onOperation(fileName);
    settings_tree::splitPath(nodePath);
    return settings_save::save(fileName.toFileName(), nodePath, rule == refuseConflicts);
}
