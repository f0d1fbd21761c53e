// menu-item: whether the host shows a menu item, and what decided.
#include <cstdio>
#include <optional>

#include <nlohmann/json.hpp>

#include "AfActionManager.h"
#include "CMDIChildWnd.h"
#include "CView.h"
#include "Commands.h"
#include "HostError.h"
#include "HostProcess.h"
#include "Printable.h"
#include "ZSettings.h"

using Json = nlohmann::ordered_json;

namespace {

const ZString kHiddenItems(L"STATION.SYSTEM.HideMenuItem");

struct MenuItemOptions {
    std::string key;
    bool viewOpen = false;
    bool json = false;
};

// A project window with its view, active in the main frame while it lives.
class OpenView {
  public:
    explicit OpenView(CMDIFrameWnd& mainFrame) {
        m_child.Create(nullptr, L"RhineBridge.prj", WS_CHILD | WS_VISIBLE, RECT{}, &mainFrame, 0);
        mainFrame.MDIActivate(&m_child);
        m_view.Create(nullptr, L"Model", WS_CHILD | WS_VISIBLE, RECT{}, &m_child, 1);
        m_child.SetActiveView(&m_view);
    }

  private:
    CMDIChildWnd m_child;
    CView m_view;
};

// The rule the configuration holds for an item: its deciding action, and whether the host knows
// that action. No rule: nothing hides the item.
struct Rule {
    ZString action;
    bool known = false;
};

std::optional<Rule> ruleFor(const ZString& key) {
    ZString rule = kHiddenItems + L"." + key;
    if (key.find(L'.') != ZString::npos || !ZSettings::existSetting(rule, false)) return {};
    ZString action = ZSettings::getStringSetting(rule, 0);
    return Rule{action, AfActionManager::getInstance()->findAction(action, true) != nullptr};
}

std::string reason(const std::optional<Rule>& rule) {
    if (!rule) return "no rule hides it";
    if (!rule->known)
        return "its deciding action " + quoted(rule->action) + " is not an action the host knows";
    return "its deciding action " + quoted(rule->action) + " decided";
}

void printText(const ZString& item, bool shown, const std::optional<Rule>& rule) {
    std::printf("%s: %s; %s.\n", quoted(item).c_str(), shown ? "shown" : "hidden",
                reason(rule).c_str());
}

void printJson(const ZString& item, bool shown, const std::optional<Rule>& rule) {
    Json out = {{"key", jsonText(item)}, {"shown", shown}, {"rule", nullptr}};
    if (rule) out["rule"] = {{"action", jsonText(rule->action)}, {"known", rule->known}};
    std::printf("%s\n", out.dump(2).c_str());
}

bool isShown(HostProcess& host, const MenuItemOptions& options, const ZString& item) {
    NKUsedActions& usedActions = host.catalogue().usedActions();
    if (!options.viewOpen) return usedActions.showMenuItem(item);
    OpenView view(host.mainFrame());
    return usedActions.showMenuItem(item);
}

int runMenuItem(HostProcess& host, const MenuItemOptions& options) {
    if (options.key.empty()) throw HostError(kExitUsage, "the menu item key KEY is empty");
    ZString item = ZString::fromUtf8(options.key);
    bool shown = isShown(host, options, item);
    std::optional<Rule> rule = ruleFor(item);
    options.json ? printJson(item, shown, rule) : printText(item, shown, rule);
    return shown ? kExitOk : kExitFailed;
}

void addMenuItemCommand(CLI::App& program, CommandSet& commands) {
    auto options = std::make_shared<MenuItemOptions>();
    CLI::App* command =
        commands.add(program, kMenuItemCommand.name, kMenuItemCommand.description,
                     [options](HostProcess& host) { return runMenuItem(host, *options); });
    command->add_option("KEY", options->key, "The menu item's key, e.g. ViewZoomIn")->required();
    command->add_flag("--view-open", options->viewOpen,
                      "Ask with a project window and its view open (none is by default)");
    command->add_flag("--json", options->json, "Print the same as a JSON object");
}

}  // namespace

const ProgramCommand kMenuItemCommand = {
    "menu-item",
    "Whether the host shows the menu item KEY, and what decided. Exit status 0: shown; 1: "
    "hidden.",
    addMenuItemCommand};
