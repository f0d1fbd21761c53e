// recent: the recently used projects, as the host's File menu shows them and as opening a
// project and leaving its pages change them. Changes are saved to the user file.
#include <cstdio>
#include <list>

#include <nlohmann/json.hpp>

#include "CMenu.h"
#include "Commands.h"
#include "ConfigurationJson.h"
#include "FileText.h"
#include "HostError.h"
#include "HostProcess.h"
#include "NKMruProjects.h"
#include "Printable.h"
#include "TextTable.h"

using Json = nlohmann::ordered_json;

namespace {

// The File menu of the host: the recent projects take the place of its placeholder item.
constexpr UINT kFirstRecentId = 0xE110;
// filledFileMenu tells a separator by its null label, not by the id, so an entry without text
// needs nullptr there.
struct MenuItem {
    UINT id;  // 0: a separator
    const wchar_t* label;
};
// The order here is the order in which filledFileMenu appends, and so sets the positions that the
// menu command reports. The placeholder must carry kFirstRecentId, the id that is handed to
// insertMenuItems.
const MenuItem kFileMenu[] = {
    {32771, L"&New Project"},
    {32772, L"&Open Project..."},
    {32773, L"&Save Project"},
    {32775, L"&Close Project"},
    {0, nullptr},
    {kFirstRecentId, L"Recent Projects"},
    {0, nullptr},
    {57665, L"E&xit"},
};

constexpr FileUse kSaves = file_use::savesUserFile();
// The list lives in the user file.
constexpr FileUse kReadsUserFile = file_use::readsUserFile();

// One object serves all four subcommands; list and menu use just the json flag.
struct RecentOptions {
    std::string path;
    std::vector<std::string> pages;
    bool json = false;
};

// "$" separates the path and pages of an entry, so a text holding one would be read back as
// another project.
ZString entryText(const std::string& text, const std::string& what) {
    if (text.empty()) throw HostError(kExitUsage, "the " + what + " is empty");
    if (text.find('$') != std::string::npos)
        throw HostError(kExitUsage, "the " + what + " " + file_text::shown(text) +
                                        " holds \"$\", which the recent projects list cannot "
                                        "keep");
    // A byte that is not UTF-8 survives as a carried unit: 0xE9 becomes 0xDCE9, which printable
    // later shows as \xE9.
    return ZString::fromFileName(text);
}

// Pages "a" and "b" give "a, b"; a project without pages gives an empty cell.
std::string joined(const std::list<ZString>& pages) {
    std::string out;
    for (const ZString& page : pages) out += (out.empty() ? "" : ", ") + printable(page);
    return out;
}

struct Project {
    ZString path;
    std::list<ZString> pages;
};

// Keeps the order in which NKMruProjects hands out the paths, which the numbers in printList then
// follow.
std::vector<Project> recentProjects() {
    std::list<ZString> paths;
    NKMruProjects::getProjects(paths);
    std::vector<Project> projects;
    for (const ZString& path : paths) {
        // The entry goes in first with no pages, so that getPages fills the list in place. The
        // reference from back() is used up before the next push_back, which may move the entries.
        projects.push_back({path, {}});
        NKMruProjects::getPages(path, projects.back().pages);
    }
    return projects;
}

void printList(const std::vector<Project>& projects) {
    TextTable table("Recent projects", {"#", "Project", "Pages"});
    int number = 0;
    for (const Project& project : projects)
        table.addRow({std::to_string(++number), printable(project.path), joined(project.pages)});
    table.print("(none)");
}

void printListJson(const std::vector<Project>& projects) {
    // The arrays are created up front, so an empty list prints as [] and not as null; the same
    // holds for the pages of a project below.
    Json out = {{"projects", Json::array()}};
    for (const Project& project : projects) {
        Json entry = {{"path", jsonText(project.path)}, {"pages", Json::array()}};
        for (const ZString& page : project.pages) entry["pages"].push_back(jsonText(page));
        out["projects"].push_back(std::move(entry));
    }
    std::printf("%s\n", out.dump(2).c_str());
}

int runList(const RecentOptions& options) {
    std::vector<Project> projects = recentProjects();
    options.json ? printListJson(projects) : printList(projects);
    return kExitOk;
}

// The path is checked before the list is touched, and a refused change throws before saveUser, so
// neither failure writes the file. The list printed at the end is read back after the save.
int runOpen(HostProcess& host, const RecentOptions& options) {
    ZString path = entryText(options.path, "project path");
    if (!NKMruProjects::setProject(path))
        throw HostError(kExitFailed, "the recent projects list could not be changed");
    host.saveUser();
    return runList(options);
}

int runPages(HostProcess& host, const RecentOptions& options) {
    ZString path = entryText(options.path, "project path");
    std::list<ZString> pages;
    // All pages are converted before setPages is called, so one unusable page leaves the
    // remembered pages as they were.
    for (const std::string& page : options.pages) pages.push_back(entryText(page, "page"));
    if (!NKMruProjects::setPages(path, pages))
        throw HostError(kExitFailed,
                        file_text::shown(options.path) + " is not among the recent projects");
    host.saveUser();
    return runList(options);
}

// An item of the filled-in File menu; a separator has id 0 and no label.
struct FilledItem {
    UINT id;
    ZString label;
};

// Builds the menu anew on each call, lets NKMruProjects fill it in and reads the result back, so
// the command and fileMenuJson show the same items.
std::vector<FilledItem> filledFileMenu() {
    CMenu menu;
    menu.CreatePopupMenu();
    for (const MenuItem& item : kFileMenu)
        item.label ? menu.AppendMenu(MF_STRING, item.id, item.label)
                   : menu.AppendMenu(MF_SEPARATOR);
    // Comes after the appending, since the placeholder must already be in the menu to be replaced.
    NKMruProjects::insertMenuItems(&menu, kFirstRecentId);
    std::vector<FilledItem> items;
    // The count is asked of the menu, as filling in may leave a number other than the eight
    // entries of kFileMenu.
    for (UINT position = 0; position < menu.GetMenuItemCount(); ++position) {
        CString label;
        menu.GetMenuString(position, label, MF_BYPOSITION);
        items.push_back({menu.GetMenuItemID(static_cast<int>(position)), ZString(label.str())});
    }
    return items;
}

// Positions count from 0, as in the menu itself, while printList numbers its projects from 1.
void printMenu(const std::vector<FilledItem>& items) {
    TextTable table("File menu", {"Position", "Id", "Label"});
    for (std::size_t position = 0; position < items.size(); ++position) {
        const FilledItem& item = items[position];
        table.addRow({std::to_string(position), std::to_string(item.id),
                      item.label.empty() ? "(separator)" : printable(item.label)});
    }
    table.print("(empty)");
}

void printMenuJson(const std::vector<FilledItem>& items) {
    Json out = {{"items", Json::array()}};
    for (std::size_t position = 0; position < items.size(); ++position) {
        const FilledItem& item = items[position];
        // A default Json is null, so a separator keeps its place in the array with "label": null.
        Json label = item.label.empty() ? Json() : Json(jsonText(item.label));
        out["items"].push_back({{"position", position}, {"id", item.id}, {"label", label}});
    }
    std::printf("%s\n", out.dump(2).c_str());
}

int runMenu(const RecentOptions& options) {
    std::vector<FilledItem> items = filledFileMenu();
    options.json ? printMenuJson(items) : printMenu(items);
    return kExitOk;
}

}  // namespace

// Stands outside the unnamed namespace so that other source files can call it. Its separators are
// {"separator": true} without an id, unlike those of printMenuJson, and labels keep their "&"
// marks, as in "E&xit".
Json fileMenuJson() {
    Json out = Json::array();
    for (const FilledItem& item : filledFileMenu())
        out.push_back(item.id == 0 && item.label.empty()
                          ? Json{{"separator", true}}
                          : Json{{"label", jsonText(item.label)}, {"id", item.id}});
    return out;
}

namespace {

void addRecentCommands(CLI::App& program, CommandSet& commands) {
    CLI::App* recent = program.add_subcommand(kRecentCommands.name, kRecentCommands.description);
    // Exactly one subcommand must be given, so the options they share are filled for a single
    // command.
    recent->require_subcommand(1);
    // The parser writes into these members, and the handlers read them, after this function has
    // returned. The copies of the pointer held by the handlers keep the object alive until then.
    auto options = std::make_shared<RecentOptions>();
    CLI::App* open = commands.add(
        *recent, "open", "Open the project PATH: it goes to the head of the list, without pages.",
        [options](HostProcess& host) { return runOpen(host, *options); }, kSaves);
    open->add_option("PATH", options->path, "The project's path")->required();
    CLI::App* pages = commands.add(
        *recent, "pages", "Remember the pages PAGE ... for the recent project PATH (none: clear).",
        [options](HostProcess& host) { return runPages(host, *options); }, kSaves);
    pages->add_option("PATH", options->path, "The project's path")->required();
    // Not required: without a PAGE the vector stays empty, and runPages passes an empty list,
    // which clears the pages.
    pages->add_option("PAGE", options->pages, "The pages, in order");
    CLI::App* list = commands.add(
        *recent, "list", "List the recent projects with their pages.",
        [options](HostProcess&) { return runList(*options); }, kReadsUserFile);
    CLI::App* menu = commands.add(
        *recent, "menu",
        "Show the File menu as the recent projects leave it: positions, ids, labels.",
        [options](HostProcess&) { return runMenu(*options); }, kReadsUserFile);
    for (CLI::App* command : {open, pages, list, menu})
        command->add_flag("--json", options->json, "Print the same as a JSON object");
}

}  // namespace

// addRecentCommands takes the subcommand's name and description from here, so both are written in
// one place.
const ProgramCommand kRecentCommands = {"recent", "The recently used projects and their pages.",
                                        addRecentCommands};
