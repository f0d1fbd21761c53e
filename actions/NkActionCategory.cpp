// The action categories: their names from the library's string resources, the assignments of
// actions from the store and back.
#include "NkActionCategory.h"

#include <list>

#include "Module.h"
#include "NKShortTextManager.h"
#include "NkResourceSW.h"
#include "NkSettingKeys.h"
#include "ZAssertAndTrace.h"
#include "ZBaseException.h"
#include "ZSNodeHandle.h"
#include "ZSettings.h"
#include "ZStringTokenizer.h"

namespace {

// Names match by their whole text, as the tables order them.
bool sameName(const CString& left, const CString& right) {
    return left.str() == right.str();
}

// Both bounds are inclusive. Ids in this range whose string is blank get no entry in the category
// table, so the range may have gaps.
constexpr unsigned int kFirstCategoryId = 1;
constexpr unsigned int kLastCategoryId = 70;
constexpr const wchar_t* kModuleName = L"NKTools";
constexpr const char* kSourceName = "NkActionCategory";

// The string resource as the current resource handle (or the chain after it) gives it.
CString categoryName(unsigned int id) {
    CString name;
    name.LoadString(id);
    // Category names match exactly, so blanks around the resource text are taken off here, as
    // setCategory does with the names it is given.
    name.Trim();
    return name;
}

ZString idText(unsigned int id) {
    ZString text;
    text.set(id);
    return text;
}

// The whole text, NUL characters included.
CString toCString(const ZString& text) {
    return CString(text.c_str(), static_cast<int>(text.size()));
}

// "name;id" registers the id as the action's short text; any other form is the name whole.
// Empty when the value names no action.
CString actionOfValue(const ZString& value) {
    // Most values name the action alone.
    if (value.find(L';') == ZString::npos) return toCString(value);
    ZStringTokenizer tokens(value, L";");
    ZString name = value;
    // "Print;12" has two tokens: "Print" is the action and 12 its short-text id. "a;b;c" has three
    // and stays whole.
    if (tokens.getTokenCount() == 2) {
        ZString idToken;
        tokens.first(name);
        tokens.last(idToken);
        unsigned int shortTextId = 0;
        // When the second token is not a number, the name is still cut at the semicolon, but no id
        // is registered.
        if (idToken.get(shortTextId))
            NKShortTextManager::getInstance()->addShortTextID(name, shortTextId);
    }
    return toCString(name);
}

void report(const ZString& message, int line) {
    // The line comes from the caller, because __LINE__ written here would give the same number for
    // each message.
    ZAssertAndTrace().outputAssertMsgAct(message.toUtf8().c_str(), kSourceName, line);
}

void reportUnknownCategory(const CString& action, const CString& category) {
    report(L"action " + ZString(action.str()) + L" is in the unknown category " +
               ZString(category.str()) + L"; not stored",
           __LINE__);
}

}  // namespace

// The members are copied by hand, so a new member has to be added here too, while the defaulted
// copy constructor picks it up by itself.
const NkActionCategory& NkActionCategory::operator=(const NkActionCategory& other) {
    ZObject::operator=(other);
    m_actions = other.m_actions;
    m_modified = other.m_modified;
    m_readCutShort = other.m_readCutShort;
    m_categories = other.m_categories;
    return *this;
}

bool NkActionCategory::readAll(bool reload) {
    // Only the actions are looked at: after a load that found no assignment, a call without reload
    // reads everything again.
    if (!reload && !m_actions.empty()) return true;
    m_modified = false;
    m_actions.clear();
    m_categories.clear();
    // Has to stay in scope for both reads below, as each gets category names through categoryName,
    // which loads from the current resource handle.
    NkResourceSW ownResources(g_NKToolsModule.getResourceHandle());
    readCategoryNames();
    m_readCutShort = !readAssignments();
    return !m_readCutShort;
}

void NkActionCategory::readCategoryNames() {
    for (unsigned int id = kFirstCategoryId; id <= kLastCategoryId; ++id) {
        CString name = categoryName(id);
        // When two ids share a name, the higher one wins. With "Edit" at 5 and 9, its actions are
        // stored under 9.
        if (!name.IsEmpty()) m_categories[name] = id;
    }
}

bool NkActionCategory::readAssignments() {
    try {
        ZSNodeHandle node(kActionCategoryNode);
        std::list<ZString> names;
        ZSettings::getListOfSettings(names, node, false);
        for (const ZString& name : names) {
            unsigned int id = 0;
            // The id is not held to the range of the category table. One whose string is blank
            // gives its actions an empty category.
            if (name.get(id)) readCategory(node, name, categoryName(id));
        }
        return true;
    } catch (ZBaseException& fault) {
        fault.fixMessage();
        return false;
    }
}

void NkActionCategory::readCategory(const ZSNodeHandle& node, const ZString& settingName,
                                    const CString& category) {
    unsigned int count = node.getCountOfValues(settingName);
    for (unsigned int index = 0; index < count; ++index) {
        CString action = actionOfValue(node.getStringSetting(settingName, index));
        // An action has one category at a time. If it is listed under settings 3 and 7, read in
        // that order, it ends up in the category of 7.
        if (!action.IsEmpty()) m_actions.insert_or_assign(action, category);
    }
}

void NkActionCategory::writeAll() {
    if (!m_modified) return;
    // Tested before the node is touched. The modified flag stays set, so later calls report this
    // again until a complete read.
    if (m_readCutShort) {
        report(ZString(L"reading ") + kActionCategoryNode +
                   L" stopped early; the node is left as it is",
               __LINE__);
        return;
    }
    try {
        ZSNodeHandle node(kActionCategoryNode);
        // A category that lost its last action has no entry in the loop below, so its old setting
        // would remain if the node were not emptied first.
        node.clearNode(true);
        for (const auto& [id, values] : valuesByCategoryId()) {
            // The setting is named by the category's id, so the actions of category 12 become the
            // values of setting 12 below the node.
            ZSettings::replaceSetting(node.getPath() + L"." + idText(id), DS_STRING, values);
        }
        // Reached only when each category was written. After an exception the flag stays set, and
        // the next call writes the whole table again.
        m_modified = false;
    } catch (ZBaseException& fault) {
        fault.fixMessage();
    }
}

// The stored values of each category, actions in ascending order, each with ";" and its
// short-text id where the short text manager has one to store.
std::map<unsigned int, std::vector<ZString>> NkActionCategory::valuesByCategoryId() const {
    std::map<unsigned int, std::vector<ZString>> values;
    for (const auto& [action, category] : m_actions) {
        // Without a category there is no id to store the action under.
        if (category.IsEmpty()) continue;
        auto known = m_categories.find(category);
        // setCategory takes any name without checking it against the table, so an unknown one
        // first shows up here. The action is left out and the others are still stored.
        if (known == m_categories.end()) {
            reportUnknownCategory(action, category);
            continue;
        }
        ZString value(action.str());
        unsigned int shortTextId = 0;
        // The look-up needs value to be the bare action name, so the id is appended only
        // afterwards. "Print" with id 12 becomes "Print;12", the form actionOfValue takes apart
        // again.
        if (NKShortTextManager::getInstance()->getShortTextID(shortTextId, value, false))
            value += L";" + idText(shortTextId);
        values[known->second].push_back(value);
    }
    return values;
}

CString NkActionCategory::getCategory(const CString& action) const {
    auto found = m_actions.find(action);
    return found == m_actions.end() ? CString() : found->second;
}

void NkActionCategory::setCategory(const CString& action, const CString& category) {
    // "Print;5" would read back as the action "Print" with short-text id 5.
    if (action.str().find(L';') != std::wstring::npos) {
        report(L"action " + ZString(action.str()) + L" holds \";\"; not assigned", __LINE__);
        return;
    }
    CString trimmed(category);
    trimmed.Trim();
    // A new action starts with an empty category here, so giving it a real one counts as a change.
    // The reference points into the map and must not be used once the entry is erased.
    CString& current = m_actions[action];
    // Setting the same category again leaves the modified flag alone, so it causes no write to the
    // store.
    if (sameName(current, trimmed)) return;
    if (trimmed.IsEmpty())
        m_actions.erase(action);
    else
        current = trimmed;
    m_modified = true;
}

unsigned int NkActionCategory::getActions(const CString& category, CStringArray& actions) const {
    actions.RemoveAll();
    // The category is not trimmed here, unlike in setCategory, so " Edit" does not find the
    // actions of "Edit".
    for (const auto& [action, actionCategory] : m_actions)
        if (sameName(actionCategory, category)) actions.Add(action);
    return static_cast<unsigned int>(actions.GetSize());
}

unsigned int NkActionCategory::getActions(const CString& category,
                                          std::vector<CString>& actions) const {
    // Swapping with an empty vector also gives up the old storage, which clear would normally
    // keep.
    std::vector<CString>().swap(actions);
    for (const auto& [action, actionCategory] : m_actions)
        if (sameName(actionCategory, category)) actions.push_back(action);
    return static_cast<unsigned int>(actions.size());
}

void NkActionCategory::getCatNames(CStringArray& names) const {
    names.RemoveAll();
    for (const auto& category : m_categories) names.Add(category.first);
}

void NkActionCategory::getAllCatNames(CStringArray& names) const {
    getCatNames(names);
}

void NkActionCategory::getCatNamesAsMls(std::vector<ZMultiLangString>& names) const {
    names.clear();
    for (const auto& [name, id] : m_categories) {
        ZMultiLangString text(1);
        // The string is passed on as resource id and module name, not as the text that was loaded
        // into the table.
        text.addResString(id, kModuleName, true);
        names.push_back(text);
    }
}
