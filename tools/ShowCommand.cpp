// show: what the library answers the host from the configuration, section by section.
#include <cstdio>
#include <list>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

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

// Node paths carry no trailing dot: the readers below append "." and the setting's name
// themselves.
const ZString kHiddenItems(L"STATION.SYSTEM.HideMenuItem");
const ZString kProjectsCount(L"USER.SYSTEM.GUI.LAST_PROJECTS_COUNT");
const ZString kHelpNode(L"USER.SYSTEM.GUI.HELP");
// The order here is the order of the rows in the help table and of the keys in its JSON.
const char* const kHelpSettings[] = {"MAIN_FILE_NAME", "MAIN_WINDOW_NAME", "ERROR_FILE_NAME",
                                     "PRJ_ERROR_FILE_NAME", "INFO_STATUS"};

struct ShowOptions {
    // Empty means every section; otherwise it equals the what of one entry in kSections, which the
    // option's check ensures.
    std::string what;
    bool json = false;
};

// Both overloads end in jsonText, so a text from the library has the same form whether it came as
// a ZString or as a CString.
std::string text(const ZString& value) {
    return jsonText(value);
}

std::string text(const CString& value) {
    return jsonText(ZString(value.str()));
}

std::string yesNo(bool value) {
    return value ? "yes" : "no";
}

// The separator goes in only once out holds something: "a" and "b" give "a, b", while an empty
// first item leaves no mark, so "" and "b" give just "b".
std::string joined(const std::vector<std::string>& texts) {
    std::string out;
    for (const std::string& item : texts) out += (out.empty() ? "" : ", ") + item;
    return out;
}

// What the library answers, gathered once: the tables print it as it is, and only --json and the
// page turn it into JSON. Texts are already printable, as the terminal shows them.

struct Category {
    // The resource id of the category's name, not a position in the list.
    unsigned id;
    std::string name;
    std::vector<std::string> actions;
};

struct UsedAction {
    unsigned id;
    std::string action, name, shortText;
};

// key is the setting's name below kHiddenItems, action its first value, and shown the answer for
// that key at the moment of gathering.
struct HiddenItem {
    std::string key, action;
    bool shown;
};

struct Menu {
    std::string name;
    unsigned id;
    std::string module;
};

// The title is the string resource with the toolbar's id, or the plain name when there is none.
struct Toolbar {
    std::string title, name, module;
    unsigned toolbarId, largeId;
};

// action comes from the button's own data, usedAction from looking its id up in the used actions,
// so the two need not agree.
struct Button {
    unsigned id;
    std::string text, tooltip, action, usedAction;
};

struct RecentProject {
    std::string path;
    std::vector<std::string> pages;
};

struct Recent {
    // Without a value when the setting is absent, which is not the same as a limit of 0.
    std::optional<unsigned> limit;
    std::vector<RecentProject> projects;
};

struct HelpRequest {
    std::string name, file;
    bool found;
};

struct Help {
    // A list of pairs keeps the order of kHelpSettings. A missing value means the setting is
    // absent, an empty text that it is set to nothing.
    std::vector<std::pair<std::string, std::optional<std::string>>> settings;
    std::vector<HelpRequest> requests;
};

// The JSON library finds the to_json overloads by the type of their argument, so each must stay in
// the namespace of its struct and take the same Json type. Once they exist, a whole vector of
// these structs converts by itself. A braced list of pairs that start with a text becomes an
// object, and ordered_json keeps its keys in the order written.
void to_json(Json& out, const Category& c) {
    out = {{"id", c.id}, {"name", c.name}, {"actions", c.actions}};
}

void to_json(Json& out, const UsedAction& a) {
    out = {{"id", a.id}, {"action", a.action}, {"name", a.name}, {"shortText", a.shortText}};
}

void to_json(Json& out, const HiddenItem& item) {
    out = {{"key", item.key}, {"action", item.action}, {"shown", item.shown}};
}

void to_json(Json& out, const Menu& m) {
    out = {{"name", m.name}, {"id", m.id}, {"module", m.module}};
}

void to_json(Json& out, const Toolbar& t) {
    out = {{"title", t.title},
           {"name", t.name},
           {"module", t.module},
           {"toolbarId", t.toolbarId},
           {"largeId", t.largeId}};
}

void to_json(Json& out, const Button& b) {
    out = {{"id", b.id},
           {"text", b.text},
           {"tooltip", b.tooltip},
           {"action", b.action},
           {"usedAction", b.usedAction}};
}

void to_json(Json& out, const RecentProject& p) {
    out = {{"path", p.path}, {"pages", p.pages}};
}

// An absent value becomes null, so its key still appears in the output instead of vanishing.
Json optionalJson(const std::optional<unsigned>& value) {
    return value ? Json(*value) : Json();
}

Json optionalJson(const std::optional<std::string>& value) {
    return value ? Json(*value) : Json();
}

void to_json(Json& out, const Recent& r) {
    out = {{"limit", optionalJson(r.limit)}, {"projects", r.projects}};
}

// Settings become one object keyed by name, requests an array of objects, since their order and
// repeated attempts matter more than lookup by name.
void to_json(Json& out, const Help& h) {
    Json settings = Json::object();
    for (const auto& [name, value] : h.settings) settings[name] = optionalJson(value);
    Json requests = Json::array();
    for (const HelpRequest& r : h.requests)
        requests.push_back({{"request", r.name}, {"file", r.file}, {"found", r.found}});
    out = {{"settings", std::move(settings)}, {"requests", std::move(requests)}};
}

std::vector<Category> categories(HostProcess& host) {
    // Called for its effect, with the result dropped: the catalogue is asked for before the
    // registry is read through its singleton.
    host.catalogue();
    NkActionCategory* registry = NkActionCategory::getInstance();
    CStringArray names;
    registry->getCatNames(names);
    // The second list runs parallel to names: entry i of both must be the same category, as the
    // loop takes the id from one and the name from the other.
    std::vector<ZMultiLangString> withIds;
    registry->getCatNamesAsMls(withIds);
    std::vector<Category> out;
    for (int i = 0; i < names.GetSize(); ++i) {
        std::vector<CString> actions;
        registry->getActions(names[i], actions);
        // The actions start empty and are filled below; a category without any is still kept.
        Category category{withIds[static_cast<std::size_t>(i)].getResId(0), text(names[i]), {}};
        for (const CString& action : actions) category.actions.push_back(text(action));
        out.push_back(std::move(category));
    }
    return out;
}

// One entry for each id, in the order getAllIds gives them. An id is the only key here; the action
// text, the name and the short text are all looked up from it.
std::vector<UsedAction> usedActions(HostProcess& host) {
    NKUsedActions& used = host.catalogue().usedActions();
    CUIntArray ids;
    used.getAllIds(ids);
    std::vector<UsedAction> out;
    out.reserve(static_cast<std::size_t>(ids.GetSize()));
    for (int i = 0; i < ids.GetSize(); ++i) {
        // Declared inside the loop, so that no text of the previous id can carry over into this
        // one.
        ZString action, shortText;
        CString name;
        // Must come before the short text, whose key is made from the action text and not from the
        // id. Mind the parameters: getAction takes its result first, getActionName takes it last.
        used.getAction(action, ids[i]);
        used.getActionName(ids[i], name);
        AfActionManager::getInstance()->getShortText(shortText,
                                                     HostCatalogue::shortTextKey(action));
        out.push_back({ids[i], text(action), text(name), text(shortText)});
    }
    return out;
}

// The list yields bare setting names. The value is read by the full path, so for a key K it is
// STATION.SYSTEM.HideMenuItem.K, while showMenuItem takes the bare K.
std::vector<HiddenItem> hiddenItems(HostProcess& host) {
    std::list<ZString> keys;
    ZSettings::getListOfSettings(keys, ZSNodeHandle(kHiddenItems), false);
    std::vector<HiddenItem> out;
    for (const ZString& key : keys)
        out.push_back({text(key), text(ZSettings::getStringSetting(kHiddenItems + L"." + key, 0)),
                       host.catalogue().usedActions().showMenuItem(key)});
    return out;
}

// The host goes unused, but the parameter has to stay: section() calls every gatherer with it.
std::vector<Menu> menus(HostProcess&) {
    NKMenuSettings settings;
    CStringArray names;
    settings.getMenuNames(names);
    std::vector<Menu> out;
    for (int i = 0; i < names.GetSize(); ++i) {
        CString module;
        // Starts at 0, so that an id which get does not fill in shows as 0 and not as a stray
        // value.
        unsigned int id = 0;
        settings.get(names[i], module, id);
        out.push_back({text(names[i]), id, text(module)});
    }
    return out;
}

// Nothing is sorted here: the rows keep the order of getToolbarNames, which the printed title
// calls title order.
std::vector<Toolbar> toolbars(HostProcess&) {
    NKToolbarsSettings settings;
    std::vector<ZString> names;
    settings.getToolbarNames(names);
    std::vector<Toolbar> out;
    for (const ZString& name : names) {
        ZString module;
        unsigned int id = 0, largeId = 0;
        settings.get(name, module, id, largeId);
        CString title;
        // The toolbar's id doubles as the id of its title string. When no such string loads, the
        // name takes its place, so the title column is not left blank for want of a resource.
        bool titled = title.LoadString(id);
        out.push_back({titled ? text(title) : text(name), text(name), text(module), id, largeId});
    }
    return out;
}

std::vector<Button> customButtons(HostProcess& host) {
    // The host makes its buttons with its catalogue.
    NKUsedActions& usedActions = host.catalogue().usedActions();
    std::vector<NKAdditionalToolbarActions::CUSTOM_TOOLBAR_DATA> buttons;
    NKAdditionalToolbarActions::getInstance()->getAllData(buttons);
    std::vector<Button> out;
    for (const auto& button : buttons) {
        ZString resolved;
        // Looks the button's id up anew, apart from the action text that the button's data
        // carries.
        usedActions.getAction(resolved, button.id);
        out.push_back({button.id, text(button.text), text(button.tooltip), text(button.action),
                       text(resolved)});
    }
    return out;
}

// Asks for the pages project by project, with the path as the key. The limit is only reported; it
// does not shorten the list here.
Recent recentProjects(HostProcess&) {
    std::list<ZString> projects;
    NKMruProjects::getProjects(projects);
    Recent out;
    for (const ZString& path : projects) {
        std::list<ZString> pages;
        NKMruProjects::getPages(path, pages);
        RecentProject entry{text(path), {}};
        for (const ZString& page : pages) entry.pages.push_back(text(page));
        out.projects.push_back(std::move(entry));
    }
    // The existence test comes first because a number alone could not tell an absent setting from
    // one set to 0.
    if (ZSettings::existSetting(kProjectsCount, true))
        out.limit = ZSettings::getUIntSetting(kProjectsCount, 0);
    return out;
}

// The file a request opened last, below the base directory when it is there.
template <typename Request>
HelpRequest helpRequest(const std::string& name, Request request) {
    // Must exist before the request runs: the request is not handed this object, yet lastFile() is
    // read from it afterwards. The first callback drops its text and the second answers every
    // question with yes, so neither prints nor waits for the user.
    HelpCalls calls([](const std::string&) {}, [](const ZString&, UINT) { return IDYES; });
    request();
    // A reference into calls, hence good only inside this function; the returned struct holds its
    // own text. The shown name is shortened, but the existence test takes the full name, and an
    // empty name counts as not found without a look at the disk.
    const ZString& file = calls.lastFile();
    return {name, text(help_requests::belowBase(file)),
            !file.isEmpty() && ZFileName(file).existFile()};
}

// Reads the settings first, then plays a fixed set of sample requests and notes which file each
// one opens.
Help help(HostProcess& host) {
    Help out;
    for (const char* name : kHelpSettings) {
        ZString key = kHelpNode + L"." + ZString(name);
        std::optional<std::string> value;
        // An absent setting keeps its row, without a value.
        if (ZSettings::existSetting(key, true)) value = text(ZSettings::getStringSetting(key, 0));
        out.settings.emplace_back(name, std::move(value));
    }
    // Fetched once for the three requests that need it. The lambdas may capture it by reference
    // because helpRequest runs them before it returns.
    ZString base = help_requests::mainFileBaseName();
    auto& requests = out.requests;
    requests.push_back(helpRequest("context", [&] { help_requests::context(host, 0x10, base); }));
    requests.push_back(
        helpRequest("keyword", [&] { help_requests::keyword(host, L"Load", base); }));
    requests.push_back(helpRequest("main", [] { help_requests::main(HH_DISPLAY_TOPIC); }));
    requests.push_back(
        helpRequest("topic", [&] { help_requests::topic(base + L".chm::/index.htm"); }));
    requests.push_back(helpRequest("error S000101", [] { help_requests::error(L"S000101"); }));
    requests.push_back(helpRequest("error 0000101", [] { help_requests::error(L"0000101"); }));
    return out;
}

// A row of cells moved in, which a braced list would copy.
template <typename... Texts>
std::vector<std::string> row(Texts&&... texts) {
    // The fold below runs from left to right, so the cells keep the order of the arguments.
    // Temporaries and moved strings are moved in, named strings are copied.
    std::vector<std::string> cells;
    cells.reserve(sizeof...(Texts));
    (cells.emplace_back(std::forward<Texts>(texts)), ...);
    return cells;
}

// Takes the section by value so that the action texts can be moved into the table. Id and name
// stand only in the first row of a category: id 7, name N with actions x and y gives the rows "7,
// N, x" and ", , y".
void printCategories(std::vector<Category> section) {
    TextTable table("Action categories", {"Id", "Category", "Action"});
    for (Category& category : section) {
        bool first = true;
        for (std::string& action : category.actions) {
            table.addRow(row(first ? std::to_string(category.id) : std::string(),
                             first ? category.name : std::string(), std::move(action)));
            first = false;
        }
        // Still true only when the category had no actions; it then gets one row with a blank
        // action, or it would be missing from the table.
        if (first) table.addRow({std::to_string(category.id), category.name, ""});
    }
    table.print("(none)");
}

// By value for the same reason as the categories: every text is moved out of the section, which is
// not needed afterwards.
void printUsedActions(std::vector<UsedAction> section) {
    TextTable table("Used actions", {"Id", "Action text", "Action name", "Short text"});
    for (UsedAction& action : section)
        table.addRow(row(std::to_string(action.id), std::move(action.action),
                         std::move(action.name), std::move(action.shortText)));
    table.print("(none)");
}

void printHiddenItems(const std::vector<HiddenItem>& section) {
    TextTable table("Hidden menu items", {"Menu item", "Deciding action", "Shown now"});
    for (const HiddenItem& item : section) table.addRow({item.key, item.action, yesNo(item.shown)});
    table.print("(none)");
}

void printMenus(const std::vector<Menu>& section) {
    TextTable table("Menus", {"Menu", "Id", "Module"});
    for (const Menu& menu : section)
        table.addRow({menu.name, std::to_string(menu.id), menu.module});
    table.print("(none)");
}

void printToolbars(const std::vector<Toolbar>& section) {
    TextTable table("Toolbars, in title order", {"Title", "Toolbar", "Module", "Id", "Large id"});
    for (const Toolbar& toolbar : section)
        table.addRow({toolbar.title, toolbar.name, toolbar.module,
                      std::to_string(toolbar.toolbarId), std::to_string(toolbar.largeId)});
    table.print("(none)");
}

void printCustomButtons(const std::vector<Button>& section) {
    TextTable table("Custom toolbar buttons, added by the host",
                    {"Id", "Text", "Tooltip", "Action", "Action of the id"});
    for (const Button& button : section)
        table.addRow({std::to_string(button.id), button.text, button.tooltip, button.action,
                      button.usedAction});
    table.print("(none)");
}

// The limit stands in the title, so it shows even when there are no projects.
void printRecentProjects(const Recent& section) {
    std::string limit = section.limit ? std::to_string(*section.limit) : "not set";
    TextTable table("Recent projects (LAST_PROJECTS_COUNT " + limit + ")",
                    {"#", "Project", "Pages"});
    // Numbers the projects from 1 in the order gathered.
    int number = 0;
    for (const RecentProject& project : section.projects)
        table.addRow({std::to_string(++number), project.path, joined(project.pages)});
    table.print("(none)");
}

void printHelp(const Help& section) {
    TextTable settings("Help settings (USER.SYSTEM.GUI.HELP)", {"Setting", "Value"});
    // "(not set)" marks an absent setting; one that is set to an empty text shows a blank cell.
    for (const auto& [name, value] : section.settings)
        settings.addRow({name, value ? *value : "(not set)"});
    settings.print("(none)");
    TextTable requests("Help files the requests open, below the base directory",
                       {"Request", "Help file", "Found"});
    for (const HelpRequest& request : section.requests)
        requests.addRow({request.name, request.file, yesNo(request.found)});
    requests.print("(none)");
}

struct Section {
    // The name on the command line, such as used-actions; key is the name in the JSON, such as
    // usedActions. Changing a key changes the output for whoever reads the JSON.
    const char* what;
    const char* key;
    Json (*json)(HostProcess&);
    void (*print)(HostProcess&);
};

// One section's two outputs from the same gathered answers.
template <auto gather, auto print>
constexpr Section section(const char* what, const char* key) {
    // gather and print are template arguments, so the lambdas capture nothing and convert to plain
    // function pointers, which lets the table be constexpr. Each call gathers afresh. Json takes
    // round brackets here because braces would wrap the value in an array.
    return {what, key, [](HostProcess& host) { return Json(gather(host)); },
            [](HostProcess& host) { print(gather(host)); }};
}

// The one list of sections: its order is that of the tables and of the JSON keys, and the names
// allowed for WHAT come from it too. A new section needs only its entry here.
constexpr Section kSections[] = {
    section<categories, printCategories>("categories", "categories"),
    section<usedActions, printUsedActions>("used-actions", "usedActions"),
    section<hiddenItems, printHiddenItems>("hidden-items", "hiddenMenuItems"),
    section<menus, printMenus>("menus", "menus"),
    section<toolbars, printToolbars>("toolbars", "toolbars"),
    section<customButtons, printCustomButtons>("buttons", "customToolbarButtons"),
    section<recentProjects, printRecentProjects>("recent", "recentProjects"),
    section<help, printHelp>("help", "help"),
};

}  // namespace

// Stands outside the unnamed namespace so that other source files can call it. It has the same
// content as show --json without a section named.
Json configurationJson(HostProcess& host) {
    Json out = Json::object();
    for (const Section& section : kSections) out[section.key] = section.json(host);
    return out;
}

namespace {

// Tables print as each section is gathered, whereas the JSON is written once after the loop. An
// exception in a later section can therefore leave some tables printed, but no half JSON object.
int runShow(HostProcess& host, const ShowOptions& options) {
    Json out = Json::object();
    for (const Section& section : kSections) {
        // An empty choice lets every section through. With a single one, --json still prints an
        // object, with that section's key as its only member.
        if (!options.what.empty() && options.what != section.what) continue;
        if (options.json)
            out[section.key] = section.json(host);
        else
            section.print(host);
    }
    if (options.json) std::printf("%s\n", out.dump(2).c_str());
    return kExitOk;
}

void addShowCommand(CLI::App& program, CommandSet& commands) {
    // Shared because the parser fills it and the command reads it only after this function has
    // returned; the copy captured by the lambda keeps it alive, and the references bound to the
    // options below rely on that.
    auto options = std::make_shared<ShowOptions>();
    CLI::App* command =
        commands.add(program, kShowCommand.name, kShowCommand.description,
                     [options](HostProcess& host) { return runShow(host, *options); });
    // Taken from kSections, so the check and the sections cannot drift apart.
    std::vector<std::string> names;
    for (const Section& section : kSections) names.push_back(section.what);
    command->add_option("WHAT", options->what, "Only this section")->check(CLI::IsMember(names));
    command->add_flag("--json", options->json, "Print the same as a JSON object");
}

}  // namespace

const ProgramCommand kShowCommand = {
    "show",
    "Show what the library answers from the configuration: action categories, used "
    "actions, hidden menu items, menus, toolbars, custom toolbar buttons, recent projects "
    "and help.",
    addShowCommand};
