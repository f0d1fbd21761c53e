#include "NKMenuSettings.h"

#include <list>
#include <string>

#include "ZAssertAndTrace.h"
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

void reportLeftAlone(const std::string& whatStopped) {
    ZAssertAndTrace().outputAssertMsgAct(
        ("NKMenuSettings: " + whatStopped +
         " of STATION.SYSTEM.Menus stopped early; the node is left as it is")
            .c_str(),
        __FILE__, __LINE__);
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
    if (m_readStoppedEarly) {
        reportLeftAlone("this snapshot's reading");
        return;
    }
    // The node as it is, put back should the store fail part way through the rewrite. A node
    // that cannot be read whole is not rewritten.
    const NKMenuSettings stored;
    if (stored.m_readStoppedEarly) {
        reportLeftAlone("the re-reading before the rewrite");
        return;
    }
    // Only what the rewrite took away is put back: a failure before the clearing left it whole.
    bool cleared = false;
    if (!tryWriteMenus(cleared) && cleared) stored.tryWriteMenus(cleared);
}

bool NKMenuSettings::tryWriteMenus(bool& cleared) const {
    cleared = false;
    try {
        ZSNodeHandle(ZString(kMenusNode)).clearNode(true);
        cleared = true;
        writeMenus();
        return true;
    } catch (ZBaseException& error) {
        error.fixMessage();
        return false;
    }
}

void NKMenuSettings::writeMenus() const {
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
