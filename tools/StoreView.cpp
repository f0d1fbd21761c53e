// The store's settings below a node, read back node by node.
#include "StoreView.h"

#include <list>

#include "ZSNodeHandle.h"
#include "ZSettings.h"

namespace store_view {

namespace {

// The root has an empty path, so its settings get no leading dot: "" and "A" give "A", while
// "STATION" and "A" give "STATION.A".
ZString keyOf(const ZString& nodePath, const ZString& name) {
    return nodePath.isEmpty() ? name : nodePath + L"." + name;
}

// Goes depth first and appends to the one shared out. Each call has a names list of its own, so
// the recursion does not disturb the caller's loop.
void collectNode(const ZSNodeHandle& node, std::vector<Setting>& out) {
    std::list<ZString> names;
    ZSettings::getListOfSettings(names, node, false);
    for (const ZString& name : names) {
        Setting setting{keyOf(node.getPath(), name), {}, false};
        // Asked once per setting; the values are read as texts whatever the type.
        setting.isNumber = ZSettings::getSettingType(setting.key) == DS_UINT;
        unsigned count = ZSettings::getCountOfValues(setting.key);
        for (unsigned i = 0; i < count; ++i)
            setting.values.push_back(ZSettings::getStringSetting(setting.key, i));
        out.push_back(std::move(setting));
    }
    ZSettings::getListOfNodes(names, node, false);
    for (const ZString& name : names) collectNode(node.getSubNode(name), out);
}

}  // namespace

std::vector<Setting> collect(const ZString& nodePath) {
    std::vector<Setting> out;
    collectNode(ZSNodeHandle(nodePath), out);
    return out;
}

// Only the returned flag counts; the names are thrown away.
bool nodeExists(const ZString& nodePath) {
    std::list<ZString> names;
    return ZSettings::getListOfNodes(names, ZSNodeHandle(nodePath), false);
}

// Nodes come first, then settings; a name used for both appears twice.
std::vector<ZString> topLevelNames() {
    std::list<ZString> nodes, settings;
    ZSNodeHandle root{ZString()};
    ZSettings::getListOfNodes(nodes, root, false);
    ZSettings::getListOfSettings(settings, root, false);
    std::vector<ZString> names(nodes.begin(), nodes.end());
    names.insert(names.end(), settings.begin(), settings.end());
    return names;
}

}  // namespace store_view
