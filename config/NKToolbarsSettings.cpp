// The snapshot of the station's toolbars in STATION.SYSTEM.Toolbars, their names sorted by title,
// and its rewrite.
#include "NKToolbarsSettings.h"

#include <algorithm>
#include <list>

#include "CString.h"
#include "SnapshotRewrite.h"
#include "ZBaseException.h"
#include "ZSNodeHandle.h"
#include "ZSettings.h"

namespace {
constexpr wchar_t kToolbarsNode[] = L"STATION.SYSTEM.Toolbars";
constexpr wchar_t kModuleName[] = L"ModuleName";
constexpr wchar_t kToolbarID[] = L"ToolbarID";
constexpr wchar_t kLargeID[] = L"LargeID";

struct TitledName {
    ZCollationText title;
    ZString name;
};

ZCollationText titleOf(const ZString& name, unsigned int toolbarID) {
    CString text;
    text.LoadString(toolbarID);
    return ZCollationText(text.IsEmpty() ? name : text.str());
}
}  // namespace

NKToolbarsSettings::NKToolbarsSettings() {
    try {
        readToolbars();
    } catch (ZBaseException& error) {
        error.fixMessage();
        m_readStoppedEarly = true;
    }
}

NKToolbarsSettings::~NKToolbarsSettings() = default;

void NKToolbarsSettings::readToolbars() {
    ZSNodeHandle node{ZString(kToolbarsNode)};
    std::list<ZString> names;
    ZSettings::getListOfNodes(names, node, false);
    for (const ZString& name : names) {
        ZSNodeHandle toolbar = node.getSubNode(name);
        TOOLBAR_DATA data;
        data.moduleName = toolbar.getStringSetting(kModuleName, 0);
        data.toolbarID = toolbar.getUIntSetting(kToolbarID, 0);
        data.largeID = toolbar.getUIntSetting(kLargeID, 0);
        toolbars[name] = data;
    }
}

bool NKToolbarsSettings::get(const ZString& name, ZString& moduleName, unsigned int& toolbarID,
                             unsigned int& largeID) const {
    auto found = toolbars.find(name);
    if (found == toolbars.end()) {
        moduleName.makeEmpty();
        toolbarID = 0;
        largeID = 0;
        return false;
    }
    moduleName = found->second.moduleName;
    toolbarID = found->second.toolbarID;
    largeID = found->second.largeID;
    return true;
}

bool NKToolbarsSettings::getToolbarNames(std::vector<ZString>& names) {
    // Each title loaded and converted once: a comparison would otherwise load two resources and
    // convert two texts.
    std::vector<TitledName> titled;
    titled.reserve(toolbars.size());
    for (const auto& [name, data] : toolbars)
        titled.push_back({titleOf(name, data.toolbarID), name});
    std::sort(titled.begin(), titled.end(), [](const TitledName& a, const TitledName& b) {
        return a.title.collate(b.title) < 0;
    });
    names.clear();
    names.reserve(titled.size());
    for (TitledName& entry : titled) names.push_back(std::move(entry.name));
    return true;
}

void NKToolbarsSettings::writeToolbarSettings() const {
    SnapshotRewrite<NKToolbarsSettings>::write(*this, "NKToolbarsSettings", kToolbarsNode);
}

void NKToolbarsSettings::writeEntries() const {
    ZSNodeHandle node{ZString(kToolbarsNode)};
    for (const auto& [name, data] : toolbars) {
        const ZString idName = name + L"." + kToolbarID;
        const ZString largeName = name + L"." + kLargeID;
        const ZString moduleName = name + L"." + kModuleName;
        node.addUIntSetting(idName, DS_UINT, nullptr, ZSettings::noCreation);
        node.setUIntSetting(idName, data.toolbarID, 0);
        node.addUIntSetting(largeName, DS_UINT, nullptr, ZSettings::noCreation);
        node.setUIntSetting(largeName, data.largeID, 0);
        node.addStringSetting(moduleName, DS_STRING, nullptr, ZSettings::noCreation);
        node.setStringSetting(moduleName, data.moduleName, 0);
    }
}
