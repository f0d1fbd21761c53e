// menu-item: whether the host shows a menu item, and what decided.
#include <cstdio>

#include "AfActionManager.h"
#include "Commands.h"
#include "HostError.h"
#include "HostProcess.h"
#include "Printable.h"
#include "ZSettings.h"

namespace {

const ZString kHiddenItems(L"STATION.SYSTEM.HideMenuItem");

std::string quoted(const ZString& text) {
    return "\"" + printable(text) + "\"";
}

// Why the item is shown or hidden: the rule the configuration holds for it, if any.
std::string reason(const ZString& key) {
    ZString rule = kHiddenItems + L"." + key;
    if (key.find(L'.') != ZString::npos || !ZSettings::existSetting(rule, false))
        return "no rule hides it";
    ZString action = ZSettings::getStringSetting(rule, 0);
    if (!AfActionManager::getInstance()->findAction(action, true))
        return "its deciding action " + quoted(action) + " is not an action the host knows";
    return "its deciding action " + quoted(action) + " decided";
}

int runMenuItem(HostProcess& host, const std::string& key) {
    ZString item = ZString::fromUtf8(key);
    bool shown = host.catalogue().usedActions().showMenuItem(item);
    std::printf("%s: %s; %s.\n", quoted(item).c_str(), shown ? "shown" : "hidden",
                reason(item).c_str());
    return kExitOk;
}

}  // namespace

void addMenuItemCommand(CLI::App& program, CommandSet& commands) {
    auto key = std::make_shared<std::string>();
    CLI::App* command = commands.add(program, "menu-item",
                                     "Whether the host shows the menu item KEY, and what decided.",
                                     [key](HostProcess& host) { return runMenuItem(host, *key); });
    command->add_option("KEY", *key, "The menu item's key, e.g. ViewZoomIn")->required();
}
