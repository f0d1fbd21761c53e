// The snapshot of the station's menus in STATION.SYSTEM.Menus, its look-ups and its rewrite.
#include "NKMenuSettings.h"

#include <list>

#include "SnapshotRewrite.h"
#include "ZBaseException.h"
#include "ZSNodeHandle.h"
#include "ZSettings.h"

namespace {
constexpr wchar_t kMenusNode[] = L"STATION.SYSTEM.Menus";
constexpr wchar_t kMenuID[] = L"MenuID";
constexpr wchar_t kModuleName[] = L"ModuleName";

CString toCString(const ZString& text) {
    return CString(text.c_str(), static_cast<int>(text.size()));
}
}  // namespace

NKMenuSettings::NKMenuSettings() {
    try {
        readMenus();
    } catch (ZBaseException& error) {
        error.fixMessage();
        m_readStoppedEarly = true;
    }
}

NKMenuSettings::~NKMenuSettings() = default;

void NKMenuSettings::readMenus() {
    ZSNodeHandle node{ZString(kMenusNode)};
    std::list<ZString> names;
    ZSettings::getListOfNodes(names, node, false);
    for (const ZString& name : names) {
        ZSNodeHandle menu = node.getSubNode(name);
        MENU_DATA data;
        data.menuID = menu.getUIntSetting(kMenuID, 0);
        data.moduleName = menu.getStringSetting(kModuleName, 0);
        menus[name] = data;
    }
}

bool NKMenuSettings::get(const CString& name, CString& moduleName, unsigned int& menuID) const {
    auto found = menus.find(ZString(name.str()));
    if (found == menus.end()) return false;
    moduleName = toCString(found->second.moduleName);
    menuID = found->second.menuID;
    return true;
}

bool NKMenuSettings::getMenuNames(CStringArray& names) const {
    names.SetSize(0, -1);
    for (const auto& entry : menus) names.SetAtGrow(names.GetSize(), toCString(entry.first));
    return true;
}

void NKMenuSettings::writeMenuSettings() const {
    SnapshotRewrite<NKMenuSettings>::write(*this, "NKMenuSettings", kMenusNode);
}

void NKMenuSettings::writeEntries() const {
    ZSNodeHandle node{ZString(kMenusNode)};
    for (const auto& [name, data] : menus) {
        const ZString idName = name + L"." + kMenuID;
        const ZString moduleName = name + L"." + kModuleName;
        node.addUIntSetting(idName, DS_UINT, nullptr, ZSettings::noCreation);
        node.setUIntSetting(idName, data.menuID, 0);
        node.addStringSetting(moduleName, DS_STRING, nullptr, ZSettings::noCreation);
        node.setStringSetting(moduleName, data.moduleName, 0);
    }
}
