// The host's command ids with their action texts in the store, and the rules that hide menu items.
#include "NKUsedActions.h"

#include <list>
#include <utility>
#include <vector>

#include "AfActionCallingContext.h"
#include "AfActionManager.h"
#include "NKAdditionalToolbarActions.h"
#include "NKShortTextManager.h"
#include "NkActionCategory.h"
#include "NkSettingKeys.h"
#include "NkStringConversion.h"
#include "ZAssertAndTrace.h"
#include "ZBaseException.h"
#include "ZSNodeHandle.h"
#include "ZSettings.h"

namespace {

// Command ids from here on are not the host's commands.
constexpr unsigned int kFirstUnlookedId = 0xFFFF;

// The used actions in the order the store lists them, as far as the store gives them. Read
// apart from filling the tables, which is markedly faster than interleaving the two.
bool readStoredUsedActions(std::vector<std::pair<unsigned int, ZString>>& read) {
    // An exception ends the loop, but the pairs already in read stay there, so after false the
    // caller still has the entries listed before the failure.
    try {
        ZSNodeHandle node(kUsedActionsNode);
        std::list<ZString> names;
        ZSettings::getListOfSettings(names, node, false);
        read.reserve(names.size());
        for (const ZString& name : names) {
            unsigned int id = 0;
            // Setting names are the command ids as text. A name that is not a number is passed
            // over without making the read fail.
            if (name.get(id)) read.emplace_back(id, node.getStringSetting(name, 0));
        }
        return true;
    } catch (ZBaseException& fault) {
        fault.fixMessage();
        return false;
    }
}

}  // namespace

void NKUsedActions::init() {
    // An empty table counts as not read, so a read that found nothing is repeated by the next
    // init.
    if (m_usedActions.empty()) readAllUsedActions();
}

bool NKUsedActions::readAllUsedActions() {
    m_modified = false;
    m_usedActions.clear();
    // This has to come before both reads below: readUsedActions and the categories' readAll each
    // register short-text ids, and clearing later would drop them.
    NKShortTextManager::getInstance()->clear();
    // The results go into variables first, because joining the calls with && would skip the later
    // reads after a failure.
    bool usedActionsRead = readUsedActions();
    bool categoriesRead = NkActionCategory::getInstance()->readAll(true);
    bool hiddenItemsRead = readHiddenItems();
    return usedActionsRead && categoriesRead && hiddenItemsRead;
}

bool NKUsedActions::readUsedActions() {
    std::vector<std::pair<unsigned int, ZString>> read;
    bool complete = readStoredUsedActions(read);
    // Set on each read, so a later complete read lets writeAllUsedActions write again.
    m_usedActionsCutShort = !complete;
    NKShortTextManager* shortTexts = NKShortTextManager::getInstance();
    for (auto& [id, action] : read) {
        // The id is registered before the text is moved into the table, since the moved-from
        // string no longer reliably holds it.
        shortTexts->setShortTextID(action, id);
        // Names of equal length are listed in ascending numeric order.
        m_usedActions.insert_or_assign(m_usedActions.end(), id, std::move(action));
    }
    return complete;
}

bool NKUsedActions::readHiddenItems() {
    m_hiddenItems.clear();
    try {
        ZSNodeHandle node(kHideMenuItemNode);
        std::list<ZString> names;
        ZSettings::getListOfSettings(names, node, false);
        // The value is the name of the action that showMenuItem asks about the item.
        for (const ZString& name : names) m_hiddenItems[name] = node.getStringSetting(name, 0);
        return true;
    } catch (ZBaseException& fault) {
        fault.fixMessage();
        return false;
    }
}

bool NKUsedActions::writeAllUsedActions() {
    if (!m_modified) return false;
    if (m_usedActionsCutShort) {
        ZString message = ZString(L"NKUsedActions: reading ") + kUsedActionsNode +
                          L" stopped early; the node is left as it is";
        ZAssertAndTrace().outputAssertMsgAct(message.toUtf8().c_str(), __FILE__, __LINE__);
        return false;
    }
    try {
        ZSNodeHandle node(kUsedActionsNode);
        // Ids taken out by deleteIdAction have no entry in the loop below, so their settings go
        // only because the node is emptied first.
        node.clearNode(true);
        for (const auto& [id, action] : m_usedActions) {
            ZString name;
            name.set(id);
            node.addStringSetting(name, DS_STRING, nullptr, ZSettings::noCreation);
            node.setStringSetting(name, action, 0);
        }
        return true;
    } catch (ZBaseException& fault) {
        fault.fixMessage();
        return false;
    }
}

bool NKUsedActions::setIdAction(unsigned int id, const CString& action) {
    // An empty text still makes an entry, and getAction then returns false for the id without
    // trying the toolbar buttons.
    m_usedActions[id] = convGuiStringToZString(action.GetString());
    m_modified = true;
    return true;
}

bool NKUsedActions::deleteIdAction(unsigned int id) {
    m_usedActions.erase(id);
    m_modified = true;
    return true;
}

bool NKUsedActions::getAction(ZString& action, unsigned int id) const {
    // Emptied first, so that a failed look-up does not leave the caller's old text behind.
    action.makeEmpty();
    if (id >= kFirstUnlookedId) return false;
    auto found = m_usedActions.find(id);
    if (found != m_usedActions.end())
        action = found->second;
    else
        NKAdditionalToolbarActions::getInstance()->getAction(action, id);
    return !action.isEmpty();
}

bool NKUsedActions::getAction(unsigned int id, CString& action) const {
    ZString text;
    // The result can be ignored: a failed look-up leaves text empty, which the final test reports
    // as false.
    getAction(text, id);
    convZStringToGuiString(text, action);
    return !action.IsEmpty();
}

bool NKUsedActions::getActionName(unsigned int id, CString& name) const {
    ZString text;
    getAction(text, id);
    ZString::size_type blank = text.find(L' ');
    // "Print 2" becomes "Print". A text that starts with a blank becomes empty, so the result is
    // false.
    if (blank != ZString::npos) text.erase(blank);
    convZStringToGuiString(text, name);
    return !name.IsEmpty();
}

int NKUsedActions::getAllIds(CUIntArray& ids) {
    ids.RemoveAll();
    for (const auto& entry : m_usedActions) ids.Add(entry.first);
    return static_cast<int>(ids.GetSize());
}

bool NKUsedActions::showMenuItem(const ZString& key) const {
    // Until the rules have been read the table is empty, and each item is shown.
    auto rule = m_hiddenItems.find(key);
    if (rule == m_hiddenItems.end()) return true;
    AfAction* decider = AfActionManager::getInstance()->findAction(rule->second, true);
    if (!decider) return false;
    AfActionCallingContext context(nullptr);
    context.set(L"MenuAction", key);
    return decider->isExecutable(context);
}
