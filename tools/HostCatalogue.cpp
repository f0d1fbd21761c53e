// The host's actions: its custom toolbar buttons, the used actions and one action per name and
// menu enable-condition.
#include "HostCatalogue.h"

#include <memory>
#include <set>

#include "AfActionManager.h"
#include "AfInterfaceRegistrator.h"
#include "CUIntArray.h"
#include "INkEnableDisableMenue.h"
#include "NKAdditionalToolbarActions.h"
#include "NkActionCategory.h"

namespace {

// Building a HostCatalogue adds the custom buttons to the toolbar store and fills the action
// manager; destroying it empties both. Names from the used actions and from the categories are
// merged in a set and become plain actions. Interfaces registered with the condition suffix become
// actions that ask their condition. shortTextKey works apart from this and only turns an action's
// text into a key.
const ZString kConditionInterface(L":INkEnableDisableMenue");
const ZString kInteractionAction(L"XGedStartInteractionAction");
const ZString kNameParameter(L"/Name:");

struct Button {
    const wchar_t* text;
    const wchar_t* tooltip;
    const wchar_t* action;
};

// The buttons the application adds to its toolbars itself; they are not stored.
const Button kCustomButtons[] = {
    {L"IFC", L"Export the model as IFC 4", L"ExportIfc /Schema:IFC4"},
    {L"Check", L"Run the model check macro", L"MacrosRun /Macro:CheckModel"},
    {L"Short report", L"Print the short report", L"ReportsPrint /Template:Short"},
};

// An action whose verdict is that of a registered menu enable-condition.
class ConditionAction : public AfAction {
  public:
    // The action bears the bare condition name, while the registry is asked for the name with the
    // suffix: "X" is looked up as "X:INkEnableDisableMenue".
    explicit ConditionAction(const ZString& condition)
        : AfAction(condition), m_registeredName(condition + kConditionInterface) {}

    bool isExecutable(AfActionCallingContext&) override {
        // A new condition object is created for each question and released after it, so no verdict
        // is kept. A condition that is no longer registered makes the action not executable.
        IAfInterface* created = AfInterfaceRegistry::createInterface(m_registeredName);
        if (!created) return false;
        bool enabled = static_cast<INkEnableDisableMenue*>(created)->isEnabled();
        created->release();
        return enabled;
    }

  private:
    ZString m_registeredName;
};

bool endsWith(const ZString& text, const ZString& end) {
    // The sizes are compared first because the unsigned subtraction would wrap round for a text
    // shorter than the ending.
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

ZString beforeFirstSlash(ZString text) {
    ZString::size_type slash = text.find(L'/');
    if (slash != ZString::npos) text.erase(slash);
    return text;
}

std::set<ZString> usedActionNames(NKUsedActions& usedActions) {
    std::set<ZString> names;
    CUIntArray ids;
    usedActions.getAllIds(ids);
    for (int i = 0; i < ids.GetSize(); ++i) {
        CString name;
        // Ids for which no name is found are skipped, and the set keeps a name once however many
        // ids share it.
        if (usedActions.getActionName(ids[i], name)) names.insert(ZString(name.str()));
    }
    return names;
}

void addCategoryActionNames(std::set<ZString>& names) {
    NkActionCategory* categories = NkActionCategory::getInstance();
    CStringArray categoryNames;
    categories->getCatNames(categoryNames);
    for (int i = 0; i < categoryNames.GetSize(); ++i) {
        std::vector<CString> actions;
        categories->getActions(categoryNames[i], actions);
        for (const CString& action : actions) names.insert(ZString(action.str()));
    }
}

}  // namespace

HostCatalogue::HostCatalogue() {
    addCustomToolbarButtons();
    // Must come before addActions, which takes its names from m_usedActions.
    m_usedActions.readAllUsedActions();
    addActions();
}

HostCatalogue::~HostCatalogue() {
    // Both calls empty the shared instances whole, so they also remove entries that were added
    // elsewhere.
    AfActionManager::getInstance()->removeAllActions();
    NKAdditionalToolbarActions::getInstance()->clear();
}

// Most texts are cut at the first slash: "ReportsPrint /Template:Short" gives "ReportsPrint". The
// interaction action is instead known by its name parameter: "XGedStartInteractionAction /Name:Foo
// /X:1" gives "Foo".
ZString HostCatalogue::shortTextKey(const ZString& actionText) {
    ZString key = beforeFirstSlash(actionText);
    key.trimRight();
    if (key != kInteractionAction) return key;
    key = actionText;
    key.replaceSubstr(kInteractionAction, ZString(), true, false);
    key.trimLeft();
    // The parameter's own slash must go before the cut at the first slash below, or the key would
    // come out empty.
    key.replaceSubstr(kNameParameter, ZString(), true, false);
    key.trimLeft();
    key = beforeFirstSlash(key);
    key.trimRight();
    return key;
}

std::vector<ZString> HostCatalogue::conditionNames() {
    std::vector<ZString> names;
    for (const AfInterfaceRegistry::Entry& entry : AfInterfaceRegistry::entries())
        if (endsWith(entry.name, kConditionInterface))
            names.push_back(entry.name.mid(0, entry.name.size() - kConditionInterface.size()));
    return names;
}

void HostCatalogue::addCustomToolbarButtons() {
    NKAdditionalToolbarActions* buttons = NKAdditionalToolbarActions::getInstance();
    // The id is asked for inside the loop, after the button before it has been added.
    for (const Button& button : kCustomButtons)
        buttons->addCustomToolbarData(
            {buttons->getNextFreeID(), button.text, button.tooltip, button.action});
}

void HostCatalogue::addActions() {
    AfActionManager* manager = AfActionManager::getInstance();
    std::set<ZString> names = usedActionNames(m_usedActions);
    addCategoryActionNames(names);
    // A name found in both sources gives one action. Condition names are not compared with this
    // set.
    for (const ZString& name : names) manager->addAction(std::make_unique<AfAction>(name));
    for (const ZString& condition : conditionNames())
        manager->addAction(std::make_unique<ConditionAction>(condition));
}
