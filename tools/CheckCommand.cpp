// check: the mistakes of a configuration that make the library answer other than meant, each
// with the node and setting where it is.
#include <algorithm>
#include <cstdio>
#include <list>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "AfActionManager.h"
#include "AfModule.h"
#include "CUIntArray.h"
#include "Commands.h"
#include "HelpRequests.h"
#include "HostError.h"
#include "HostProcess.h"
#include "NKShortTextManager.h"
#include "NKToolbarsSettings.h"
#include "NkActionCategory.h"
#include "NkStringTable.h"
#include "Printable.h"
#include "WinApi.h"
#include "ZFileName.h"
#include "ZSNodeHandle.h"
#include "ZSettings.h"
#include "ZStringTokenizer.h"

using Json = nlohmann::ordered_json;

namespace {

const ZString kUsedActions(L"STATION.NKTools.UsedActions");
const ZString kCategories(L"STATION.NKTools.ActionCategory");
const ZString kHiddenItems(L"STATION.SYSTEM.HideMenuItem");
const ZString kToolbars(L"STATION.SYSTEM.Toolbars");
const ZString kGui(L"USER.SYSTEM.GUI");
const ZString kHelp(L"USER.SYSTEM.GUI.HELP");
constexpr unsigned kMostRecentProjects = 10;

// Node, setting and message, the texts of the files in them printable.
struct Finding {
    Finding(const ZString& node, const ZString& setting, std::string message)
        : node(jsonText(node)), setting(jsonText(setting)), message(std::move(message)) {}
    Finding(const ZString& node, std::string setting, std::string message)
        : node(jsonText(node)), setting(std::move(setting)), message(std::move(message)) {}

    std::string node;
    std::string setting;
    std::string message;
};

struct CheckOptions {
    bool json = false;
    bool quiet = false;
};

using Findings = std::vector<Finding>;

std::string text(const ZString& value) {
    return printable(value);
}

std::list<ZString> settingNames(const ZString& node) {
    std::list<ZString> names;
    ZSettings::getListOfSettings(names, ZSNodeHandle(node), false);
    return names;
}

ZString key(const ZString& node, const ZString& name) {
    return node + L"." + name;
}

ZString number(unsigned int value) {
    ZString out;
    out.set(value);
    return out;
}

std::string listed(const std::vector<std::string>& items) {
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i)
        out += (i == 0 ? "" : i + 1 == items.size() ? " and " : ", ") + items[i];
    return out;
}

void checkNumberNames(const ZString& node, const std::string& consequence, Findings& findings) {
    for (const ZString& name : settingNames(node)) {
        unsigned int id = 0;
        if (!name.get(id))
            findings.push_back({node, name, "the setting name is not a number, so " + consequence});
    }
}

// The action a category value assigns: the name before ";" when there are exactly two parts.
ZString assignedAction(const ZString& value) {
    ZStringTokenizer tokens(value, L";");
    ZString action = value;
    if (tokens.getTokenCount() == 2) tokens.first(action);
    return action;
}

std::set<unsigned int> categoryIds() {
    std::vector<ZMultiLangString> names;
    NkActionCategory::getInstance()->getCatNamesAsMls(names);
    std::set<unsigned int> ids;
    for (const ZMultiLangString& name : names) ids.insert(name.getResId(0));
    return ids;
}

void checkCategories(Findings& findings) {
    std::set<unsigned int> known = categoryIds();
    std::map<ZString, std::vector<std::string>> settingsOfAction;
    for (const ZString& name : settingNames(kCategories)) {
        unsigned int id = 0;
        if (!name.get(id)) continue;
        if (!known.count(id))
            findings.push_back({kCategories, name,
                                "category id " + text(name) +
                                    " has no name among the library's string resources, so "
                                    "its actions belong to no category"});
        const std::string setting = jsonText(name);
        unsigned count = ZSettings::getCountOfValues(key(kCategories, name));
        for (unsigned i = 0; i < count; ++i) {
            std::vector<std::string>& settings = settingsOfAction[assignedAction(
                ZSettings::getStringSetting(key(kCategories, name), i))];
            if (std::find(settings.begin(), settings.end(), setting) == settings.end())
                settings.push_back(setting);
        }
    }
    for (const auto& [action, settings] : settingsOfAction) {
        if (settings.size() < 2) continue;
        CString kept = NkActionCategory::getInstance()->getCategory(action.c_str());
        findings.push_back({kCategories, listed(settings),
                            "the action " + text(action) +
                                " is assigned to more than one "
                                "category; the library keeps only the last, " +
                                quoted(ZString(kept.str()))});
    }
}

void checkShortTextKeys(HostProcess& host, Findings& findings) {
    NKUsedActions& used = host.catalogue().usedActions();
    CUIntArray ids;
    used.getAllIds(ids);
    std::map<ZString, std::vector<unsigned int>> idsOfKey;
    for (int i = 0; i < ids.GetSize(); ++i) {
        ZString action;
        used.getAction(action, ids[i]);
        idsOfKey[HostCatalogue::shortTextKey(action)].push_back(ids[i]);
    }
    for (const auto& [shortTextKey, keyIds] : idsOfKey) {
        unsigned int textId = 0;
        NKShortTextManager::getInstance()->getShortTextID(textId, shortTextKey, true);
        if (keyIds.size() < 2 || textId != 0) continue;
        std::vector<std::string> names, texts;
        for (unsigned int id : keyIds) {
            ZString action;
            used.getAction(action, id);
            names.push_back(std::to_string(id));
            texts.push_back(quoted(action));
        }
        findings.push_back({kUsedActions, listed(names),
                            listed(texts) + " reduce to the short-text key " +
                                quoted(shortTextKey) +
                                ", which no category gives an id, so they have no short text"});
    }
}

void checkHiddenItems(Findings& findings) {
    for (const ZString& name : settingNames(kHiddenItems)) {
        ZString action = ZSettings::getStringSetting(key(kHiddenItems, name), 0);
        if (!AfActionManager::getInstance()->findAction(action, true))
            findings.push_back({kHiddenItems, name,
                                "the deciding action " + quoted(action) +
                                    " is not an action the host knows, so the item is never "
                                    "shown"});
    }
}

// A string the module's own table holds, also an empty one: an empty title is a toolbar's
// chosen way to go by its name.
bool tableHolds(HINSTANCE module, unsigned int id) {
    const auto* strings =
        static_cast<const NkStringResource*>(GetProcAddress(module, NK_STRING_TABLE_SYMBOL));
    const auto* count =
        static_cast<const unsigned*>(GetProcAddress(module, NK_STRING_TABLE_SIZE_SYMBOL));
    if (!strings || !count) return false;
    for (unsigned i = 0; i < *count; ++i)
        if (strings[i].id == id) return true;
    return false;
}

void checkToolbars(HostProcess& host, Findings& findings) {
    NKToolbarsSettings settings;
    std::vector<ZString> names;
    settings.getToolbarNames(names);
    for (const ZString& name : names) {
        ZString module;
        unsigned int id = 0, largeId = 0;
        settings.get(name, module, id, largeId);
        CString title;
        if (title.LoadString(id) || tableHolds(host.resources(), id)) continue;
        findings.push_back({key(kToolbars, name), L"ToolbarID",
                            "toolbar id " + text(number(id)) +
                                " has no title resource, so the toolbar goes by its name"});
    }
}

void checkRecentProjects(Findings& findings) {
    ZString list = key(kGui, L"MRU");
    unsigned count = ZSettings::existSetting(list, true) ? ZSettings::getCountOfValues(list) : 0;
    for (unsigned i = 0; i < count; ++i) {
        ZString entry = ZSettings::getStringSetting(list, i);
        ZStringTokenizer tokens(entry, L"$");
        ZString path, page;
        tokens.first(path);
        std::vector<std::string> pages;
        bool split = false;
        while (tokens.next(page)) {
            split = split || page.find(L'/') != ZString::npos || page.find(L'\\') != ZString::npos;
            pages.push_back(quoted(page));
        }
        if (split)
            findings.push_back({kGui, "MRU[" + std::to_string(i) + "]",
                                "the path of " + quoted(entry) +
                                    " holds \"$\", so it reads as the path " + quoted(path) +
                                    " with the pages " + listed(pages)});
    }
}

void checkProjectsCount(Findings& findings) {
    ZString count = key(kGui, L"LAST_PROJECTS_COUNT");
    if (!ZSettings::existSetting(count, true)) {
        findings.push_back(
            {kGui, L"LAST_PROJECTS_COUNT", "the setting is missing, so no project is listed"});
        return;
    }
    unsigned value = ZSettings::getUIntSetting(count, 0);
    if (value > kMostRecentProjects)
        findings.push_back({kGui, L"LAST_PROJECTS_COUNT",
                            "the setting is " + std::to_string(value) +
                                ", more than the 10 the list can show; it counts as 10"});
}

void checkHelpFile(HostProcess& host, const ZString& name, bool optional, bool mayBePath,
                   Findings& findings) {
    ZString setting = key(kHelp, name);
    if (!ZSettings::existSetting(setting, true)) {
        if (!optional)
            findings.push_back({kHelp, name, "the setting is missing, so no help file is named"});
        return;
    }
    ZString value = ZSettings::getStringSetting(setting, 0);
    bool isPath =
        mayBePath && (value.find(L'\\') != ZString::npos || value.find(L'/') != ZString::npos);
    ZString file = isPath ? value : host.module().getHelpFileName(value);
    if (!ZFileName(file).existFile())
        findings.push_back({kHelp, name,
                            quoted(value) + " names the help file " +
                                quoted(help_requests::belowBase(file)) + ", which does not exist"});
}

void checkHelp(HostProcess& host, Findings& findings) {
    checkHelpFile(host, L"MAIN_FILE_NAME", false, true, findings);
    checkHelpFile(host, L"ERROR_FILE_NAME", false, false, findings);
    checkHelpFile(host, L"PRJ_ERROR_FILE_NAME", true, false, findings);
}

Findings findMistakes(HostProcess& host) {
    // Read as the application reads them, with its actions in place.
    host.catalogue();
    Findings findings;
    checkNumberNames(kUsedActions, "it is no command id and the library skips it", findings);
    checkNumberNames(kCategories, "it names no category and the library skips its actions",
                     findings);
    checkCategories(findings);
    checkShortTextKeys(host, findings);
    checkHiddenItems(findings);
    checkToolbars(host, findings);
    // A station file checked alone has no user settings to miss.
    if (!host.files().userFile()) return findings;
    checkRecentProjects(findings);
    checkProjectsCount(findings);
    checkHelp(host, findings);
    return findings;
}

// A damaged user file is a finding of its own, at the place the store gave.
std::string damageMessage(const FileDamage& damage) {
    return "the user file is not a valid settings file (" + damage.problem +
           "), so its backup was checked in its place";
}

void printText(const Findings& findings, const std::optional<FileDamage>& damage) {
    if (damage)
        std::printf("%s:%lu:%lu: %s.\n", damage->file.c_str(), damage->line, damage->column,
                    damageMessage(*damage).c_str());
    for (const Finding& finding : findings)
        std::printf("%s, setting %s: %s.\n", finding.node.c_str(), finding.setting.c_str(),
                    finding.message.c_str());
    std::size_t count = findings.size() + (damage ? 1 : 0);
    if (count == 0)
        std::printf("No mistakes found.\n");
    else
        std::printf("%zu mistake%s found.\n", count, count == 1 ? "" : "s");
}

void printJson(const Findings& findings, const std::optional<FileDamage>& damage) {
    Json out = {{"findings", Json::array()}};
    if (damage)
        out["findings"].push_back({{"file", damage->file},
                                   {"line", damage->line},
                                   {"column", damage->column},
                                   {"message", damageMessage(*damage)}});
    for (const Finding& finding : findings)
        out["findings"].push_back(
            {{"node", finding.node}, {"setting", finding.setting}, {"message", finding.message}});
    std::printf("%s\n", out.dump(2).c_str());
}

int runCheck(HostProcess& host, const CheckOptions& options) {
    Findings findings = findMistakes(host);
    const std::optional<FileDamage>& damage = host.files().userFileDamage();
    if (!options.quiet) options.json ? printJson(findings, damage) : printText(findings, damage);
    return findings.empty() && !damage ? kExitOk : kExitFailed;
}

}  // namespace

void addCheckCommand(CLI::App& program, CommandSet& commands) {
    auto options = std::make_shared<CheckOptions>();
    CLI::App* command = commands.add(
        program, "check",
        "Find mistakes in the configuration and print each with its node and setting. Exit "
        "status 0: nothing to report; 1: mistakes found.",
        [options](HostProcess& host) { return runCheck(host, *options); });
    command->add_flag("--json", options->json, "Print the findings as a JSON object");
    command->add_flag("--quiet", options->quiet, "Print nothing; only the exit status tells")
        ->excludes("--json");
}
