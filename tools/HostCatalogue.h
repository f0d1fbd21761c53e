#pragma once

#include <vector>

#include "NKUsedActions.h"
#include "ZString.h"

/// The host's view of its actions, as the application sets it up before it builds its menus:
/// its custom toolbar buttons, the used actions read from the settings (which also reload the
/// categories and the short texts), and one action of its action framework for each action name
/// it uses and for each menu enable-condition that the libraries registered. Ending it takes the
/// actions and buttons away again, before the library goes.
class HostCatalogue {
  public:
    HostCatalogue();
    HostCatalogue(const HostCatalogue&) = delete;
    HostCatalogue& operator=(const HostCatalogue&) = delete;
    ~HostCatalogue();

    NKUsedActions& usedActions() { return m_usedActions; }

    /// The key under which the action framework asks for the short text of an action text: the
    /// action name before its parameters, or the name that an interaction action starts.
    static ZString shortTextKey(const ZString& actionText);
    /// The names of the registered menu enable-conditions, "X" of each "X:INkEnableDisableMenue".
    static std::vector<ZString> conditionNames();

  private:
    void addCustomToolbarButtons();
    void addActions();

    NKUsedActions m_usedActions;
};
