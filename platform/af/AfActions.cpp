// The action framework's actions, their calling context, and the manager that holds them and the
// provider of short texts.
#include "AfAction.h"
#include "AfActionCallingContext.h"
#include "AfActionManager.h"
#include "NeverDestroyed.h"
#include "ZAssertAndTrace.h"
#include "ZLifecycleLog.h"

AfActionCallingContext::AfActionCallingContext(AfActionCallingContext* parent) : m_parent(parent) {}

AfActionCallingContext::~AfActionCallingContext() = default;

IAfShortTextManager::~IAfShortTextManager() = default;

bool AfAction::isExecutable(AfActionCallingContext&) {
    return true;
}

AfActionManager* AfActionManager::getInstance() {
    static NeverDestroyed<AfActionManager> instance;
    return &instance.get();
}

AfAction* AfActionManager::findAction(const ZString& name, bool quiet) const {
    auto found = m_actions.find(name);
    if (found != m_actions.end()) return found->second.get();
    if (!quiet) ZAssertAndTrace(__FILE__, __LINE__).outputDbgFormString(L"no action named " + name);
    return nullptr;
}

void AfActionManager::addAction(std::unique_ptr<AfAction> action) {
    // Actions added in ascending order of their names, as a catalogue adds them, take one
    // comparison each.
    const ZString& name = action->getName();
    m_actions.insert_or_assign(m_actions.end(), name, std::move(action));
}

void AfActionManager::removeAction(const ZString& name) {
    m_actions.erase(name);
}

void AfActionManager::removeAllActions() {
    m_actions.clear();
}

void AfActionManager::registerShortTextManager(IAfShortTextManager* manager) {
    if (manager == m_shortTexts) return;
    if (m_shortTexts)
        ZLifecycleLog::note(ZLifecycleEvent::Kind::Withdrawn, "shortTextManager", ZString());
    m_shortTexts = manager;
    if (m_shortTexts)
        ZLifecycleLog::note(ZLifecycleEvent::Kind::Registered, "shortTextManager", ZString());
}

bool AfActionManager::getShortText(ZString& text, const ZString& key) const {
    return m_shortTexts && m_shortTexts->getShortText(text, key);
}
