#pragma once

#include <map>
#include <memory>

#include "AfAction.h"
#include "IAfShortTextManager.h"
#include "NkExport.h"

template <class T>
class NeverDestroyed;

/// The framework's actions and the provider of their short texts.
class NK_EXPORT AfActionManager {
  public:
    static AfActionManager* getInstance();

    /// The action of that name, null when there is none; unless quiet, a miss is traced.
    AfAction* findAction(const ZString& name, bool quiet) const;
    /// Host side: the manager owns its actions; a later action replaces one of the same name.
    void addAction(std::unique_ptr<AfAction> action);
    void removeAction(const ZString& name);
    void removeAllActions();

    /// The provider of short texts, or null for none.
    void registerShortTextManager(IAfShortTextManager* manager);
    IAfShortTextManager* getShortTextManager() const { return m_shortTexts; }
    /// Asks the registered provider; false without one.
    bool getShortText(ZString& text, const ZString& key) const;

  private:
    friend class NeverDestroyed<AfActionManager>;
    AfActionManager() = default;

    std::map<ZString, std::unique_ptr<AfAction>> m_actions;
    IAfShortTextManager* m_shortTexts = nullptr;
};
