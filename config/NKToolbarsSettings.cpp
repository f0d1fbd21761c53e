// The snapshot of the station's toolbars in STATION.SYSTEM.Toolbars, their names sorted by title,
// and its rewrite.
#include "NKToolbarsSettings.h"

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

// The toolbar's title: its string resource, or its name when that is missing or empty. One
// text buffer serves every title.
std::wstring_view titleOf(const ZString& name, unsigned int toolbarID, CString& text) {
    if (text.LoadString(toolbarID)) return text.str();
    return name;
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
    ZCollationTexts titles;
    std::vector<const ZString*> mapNames;
    titles.reserve(toolbars.size(), 24 * toolbars.size());
    mapNames.reserve(toolbars.size());
    CString text;
    for (const auto& [name, data] : toolbars) {
        titles.add(titleOf(name, data.toolbarID, text));
        mapNames.push_back(&name);
    }
    titles.sort();
    names.clear();
    names.reserve(titles.size());
    for (std::size_t place = 0; place < titles.size(); ++place)
        names.push_back(*mapNames[titles.indexAt(place)]);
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
