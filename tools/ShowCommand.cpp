// show: what the library answers the host from the configuration, section by section.
#include <cstdio>
#include <functional>
#include <list>
#include <nlohmann/json.hpp>

#include "AfActionManager.h"
#include "CStringArray.h"
#include "CUIntArray.h"
#include "Commands.h"
#include "ConfigurationJson.h"
#include "HelpCalls.h"
#include "HelpRequests.h"
#include "HostError.h"
#include "HostProcess.h"
#include "NKAdditionalToolbarActions.h"
#include "NKMenuSettings.h"
#include "NKMruProjects.h"
#include "NKToolbarsSettings.h"
#include "NkActionCategory.h"
#include "Printable.h"
#include "TextTable.h"
#include "ZFileName.h"
#include "ZSNodeHandle.h"
#include "ZSettings.h"

using Json = nlohmann::ordered_json;

namespace {

const ZString kHiddenItems(L"STATION.SYSTEM.HideMenuItem");
const ZString kProjectsCount(L"USER.SYSTEM.GUI.LAST_PROJECTS_COUNT");
const ZString kHelpNode(L"USER.SYSTEM.GUI.HELP");
const char* const kHelpSettings[] = {"MAIN_FILE_NAME", "MAIN_WINDOW_NAME", "ERROR_FILE_NAME",
                                     "PRJ_ERROR_FILE_NAME", "INFO_STATUS"};

struct ShowOptions {
    std::string what;
    bool json = false;
};

std::string text(const ZString& value) {
    return jsonText(value);
}

std::string text(const CString& value) {
    return jsonText(ZString(value.str()));
}

std::string yesNo(bool value) {
    return value ? "yes" : "no";
}

std::string joined(const Json& texts) {
    std::string out;
    for (const Json& item : texts) out += (out.empty() ? "" : ", ") + item.get<std::string>();
    return out;
}

// Texts from the files go to the terminal escaped; JSON carries them as they are.
std::string shown(const Json& value) {
    if (value.is_string()) return printable(ZString::fromUtf8(value.get<std::string>()));
    if (value.is_null()) return "";
    return value.dump();
}

Json categories() {
    NkActionCategory* registry = NkActionCategory::getInstance();
    CStringArray names;
    registry->getCatNames(names);
    std::vector<ZMultiLangString> withIds;
    registry->getCatNamesAsMls(withIds);
    Json out = Json::array();
    for (int i = 0; i < names.GetSize(); ++i) {
        std::vector<CString> actions;
        registry->getActions(names[i], actions);
        Json category = {{"id", withIds[static_cast<std::size_t>(i)].getResId(0)},
                         {"name", text(names[i])},
                         {"actions", Json::array()}};
        for (const CString& action : actions) category["actions"].push_back(text(action));
        out.push_back(std::move(category));
    }
    return out;
}

Json usedActions(HostProcess& host) {
    NKUsedActions& used = host.catalogue().usedActions();
    CUIntArray ids;
    used.getAllIds(ids);
    Json out = Json::array();
    for (int i = 0; i < ids.GetSize(); ++i) {
        ZString action, shortText;
        CString name;
        used.getAction(action, ids[i]);
        used.getActionName(ids[i], name);
        AfActionManager::getInstance()->getShortText(shortText,
                                                     HostCatalogue::shortTextKey(action));
        out.push_back({{"id", ids[i]},
                       {"action", text(action)},
                       {"name", text(name)},
                       {"shortText", text(shortText)}});
    }
    return out;
}

Json hiddenItems(HostProcess& host) {
    std::list<ZString> keys;
    ZSettings::getListOfSettings(keys, ZSNodeHandle(kHiddenItems), false);
    Json out = Json::array();
    for (const ZString& key : keys)
        out.push_back({{"key", text(key)},
                       {"action", text(ZSettings::getStringSetting(kHiddenItems + L"." + key, 0))},
                       {"shown", host.catalogue().usedActions().showMenuItem(key)}});
    return out;
}

Json menus() {
    NKMenuSettings settings;
    CStringArray names;
    settings.getMenuNames(names);
    Json out = Json::array();
    for (int i = 0; i < names.GetSize(); ++i) {
        CString module;
        unsigned int id = 0;
        settings.get(names[i], module, id);
        out.push_back({{"name", text(names[i])}, {"id", id}, {"module", text(module)}});
    }
    return out;
}

Json toolbars() {
    NKToolbarsSettings settings;
    std::vector<ZString> names;
    settings.getToolbarNames(names);
    Json out = Json::array();
    for (const ZString& name : names) {
        ZString module;
        unsigned int id = 0, largeId = 0;
        settings.get(name, module, id, largeId);
        CString title;
        bool titled = title.LoadString(id);
        out.push_back({{"title", titled ? text(title) : text(name)},
                       {"name", text(name)},
                       {"module", text(module)},
                       {"toolbarId", id},
                       {"largeId", largeId}});
    }
    return out;
}

Json customButtons(HostProcess& host) {
    // The host makes its buttons with its catalogue.
    NKUsedActions& usedActions = host.catalogue().usedActions();
    std::vector<NKAdditionalToolbarActions::CUSTOM_TOOLBAR_DATA> buttons;
    NKAdditionalToolbarActions::getInstance()->getAllData(buttons);
    Json out = Json::array();
    for (const auto& button : buttons) {
        ZString resolved;
        usedActions.getAction(resolved, button.id);
        out.push_back({{"id", button.id},
                       {"text", text(button.text)},
                       {"tooltip", text(button.tooltip)},
                       {"action", text(button.action)},
                       {"usedAction", text(resolved)}});
    }
    return out;
}

Json recentProjects() {
    std::list<ZString> projects;
    NKMruProjects::getProjects(projects);
    Json list = Json::array();
    for (const ZString& path : projects) {
        std::list<ZString> pages;
        NKMruProjects::getPages(path, pages);
        Json entry = {{"path", text(path)}, {"pages", Json::array()}};
        for (const ZString& page : pages) entry["pages"].push_back(text(page));
        list.push_back(std::move(entry));
    }
    Json limit = ZSettings::existSetting(kProjectsCount, true)
                     ? Json(ZSettings::getUIntSetting(kProjectsCount, 0))
                     : Json();
    return {{"limit", limit}, {"projects", std::move(list)}};
}

// The file a request opened last, below the base directory when it is there.
Json requestFile(const ZString& file) {
    return {{"file", text(help_requests::belowBase(file))},
            {"found", !file.isEmpty() && ZFileName(file).existFile()}};
}

template <typename Request>
Json helpRequest(const std::string& name, Request request) {
    HelpCalls calls([](const std::string&) {}, [](const ZString&, UINT) { return IDYES; });
    request();
    Json out = {{"request", name}};
    out.update(requestFile(calls.lastFile()));
    return out;
}

Json help(HostProcess& host) {
    Json settings = Json::object();
    for (const char* name : kHelpSettings) {
        ZString key = kHelpNode + L"." + ZString(name);
        settings[name] = ZSettings::existSetting(key, true)
                             ? Json(text(ZSettings::getStringSetting(key, 0)))
                             : Json();
    }
    ZString base = help_requests::mainFileBaseName();
    Json requests = Json::array();
    requests.push_back(helpRequest("context", [&] { help_requests::context(host, 0x10, base); }));
    requests.push_back(
        helpRequest("keyword", [&] { help_requests::keyword(host, L"Load", base); }));
    requests.push_back(helpRequest("main", [] { help_requests::main(HH_DISPLAY_TOPIC); }));
    requests.push_back(
        helpRequest("topic", [&] { help_requests::topic(base + L".chm::/index.htm"); }));
    requests.push_back(helpRequest("error S000101", [] { help_requests::error(L"S000101"); }));
    requests.push_back(helpRequest("error 0000101", [] { help_requests::error(L"0000101"); }));
    return {{"settings", std::move(settings)}, {"requests", std::move(requests)}};
}

void printCategories(const Json& section) {
    TextTable table("Action categories", {"Id", "Category", "Action"});
    for (const Json& category : section) {
        bool first = true;
        for (const Json& action : category["actions"]) {
            table.addRow({first ? shown(category["id"]) : "", first ? shown(category["name"]) : "",
                          shown(action)});
            first = false;
        }
        if (first) table.addRow({shown(category["id"]), shown(category["name"]), ""});
    }
    table.print("(none)");
}

void printUsedActions(const Json& section) {
    TextTable table("Used actions", {"Id", "Action text", "Action name", "Short text"});
    for (const Json& action : section)
        table.addRow({shown(action["id"]), shown(action["action"]), shown(action["name"]),
                      shown(action["shortText"])});
    table.print("(none)");
}

void printHiddenItems(const Json& section) {
    TextTable table("Hidden menu items", {"Menu item", "Deciding action", "Shown now"});
    for (const Json& item : section)
        table.addRow({shown(item["key"]), shown(item["action"]), yesNo(item["shown"])});
    table.print("(none)");
}

void printMenus(const Json& section) {
    TextTable table("Menus", {"Menu", "Id", "Module"});
    for (const Json& menu : section)
        table.addRow({shown(menu["name"]), shown(menu["id"]), shown(menu["module"])});
    table.print("(none)");
}

void printToolbars(const Json& section) {
    TextTable table("Toolbars, in title order", {"Title", "Toolbar", "Module", "Id", "Large id"});
    for (const Json& toolbar : section)
        table.addRow({shown(toolbar["title"]), shown(toolbar["name"]), shown(toolbar["module"]),
                      shown(toolbar["toolbarId"]), shown(toolbar["largeId"])});
    table.print("(none)");
}

void printCustomButtons(const Json& section) {
    TextTable table("Custom toolbar buttons, added by the host",
                    {"Id", "Text", "Tooltip", "Action", "Action of the id"});
    for (const Json& button : section)
        table.addRow({shown(button["id"]), shown(button["text"]), shown(button["tooltip"]),
                      shown(button["action"]), shown(button["usedAction"])});
    table.print("(none)");
}

void printRecentProjects(const Json& section) {
    std::string limit = section["limit"].is_null() ? "not set" : shown(section["limit"]);
    TextTable table("Recent projects (LAST_PROJECTS_COUNT " + limit + ")",
                    {"#", "Project", "Pages"});
    int number = 0;
    for (const Json& project : section["projects"])
        table.addRow({std::to_string(++number), shown(project["path"]),
                      printable(ZString::fromUtf8(joined(project["pages"])))});
    table.print("(none)");
}

void printHelp(const Json& section) {
    TextTable settings("Help settings (USER.SYSTEM.GUI.HELP)", {"Setting", "Value"});
    for (const auto& [name, value] : section["settings"].items())
        settings.addRow({name, value.is_null() ? "(not set)" : shown(value)});
    settings.print("(none)");
    TextTable requests("Help files the requests open, below the base directory",
                       {"Request", "Help file", "Found"});
    for (const Json& request : section["requests"])
        requests.addRow(
            {shown(request["request"]), shown(request["file"]), yesNo(request["found"])});
    requests.print("(none)");
}

struct Section {
    const char* what;
    const char* key;
    std::function<Json(HostProcess&)> build;
    void (*print)(const Json&);
};

const std::vector<Section>& sections() {
    static const std::vector<Section> all = {
        {"categories", "categories",
         [](HostProcess& host) {
             host.catalogue();
             return categories();
         },
         printCategories},
        {"used-actions", "usedActions", usedActions, printUsedActions},
        {"hidden-items", "hiddenMenuItems", hiddenItems, printHiddenItems},
        {"menus", "menus", [](HostProcess&) { return menus(); }, printMenus},
        {"toolbars", "toolbars", [](HostProcess&) { return toolbars(); }, printToolbars},
        {"buttons", "customToolbarButtons", customButtons, printCustomButtons},
        {"recent", "recentProjects", [](HostProcess&) { return recentProjects(); },
         printRecentProjects},
        {"help", "help", help, printHelp},
    };
    return all;
}

}  // namespace

Json configurationJson(HostProcess& host) {
    Json out = Json::object();
    for (const Section& section : sections()) out[section.key] = section.build(host);
    return out;
}

namespace {

int runShow(HostProcess& host, const ShowOptions& options) {
    Json out = Json::object();
    for (const Section& section : sections()) {
        if (!options.what.empty() && options.what != section.what) continue;
        Json built = section.build(host);
        if (!options.json) section.print(built);
        out[section.key] = std::move(built);
    }
    if (options.json) std::printf("%s\n", out.dump(2).c_str());
    return kExitOk;
}

}  // namespace

void addShowCommand(CLI::App& program, CommandSet& commands) {
    auto options = std::make_shared<ShowOptions>();
    CLI::App* command = commands.add(
        program, "show",
        "Show what the library answers from the configuration: action categories, used "
        "actions, hidden menu items, menus, toolbars, custom toolbar buttons, recent projects "
        "and help.",
        [options](HostProcess& host) { return runShow(host, *options); });
    std::vector<std::string> names;
    for (const Section& section : sections()) names.push_back(section.what);
    command->add_option("WHAT", options->what, "Only this section")->check(CLI::IsMember(names));
    command->add_flag("--json", options->json, "Print the same as a JSON object");
}
