// check: the mistakes of a configuration that make the library answer other than meant, each
// with the file, line and column, node and setting where it is.
#include <cstdio>
#include <list>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>

#include "AfActionManager.h"
#include "AfModule.h"
#include "CUIntArray.h"
#include "Commands.h"
#include "FileText.h"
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
#include "ZSettingsPlaces.h"
#include "ZStringTokenizer.h"

using Json = nlohmann::ordered_json;

namespace {

// Runs a fixed series of checks over the loaded settings and reports what they gather. runCheck
// drives it: findMistakes appends findings to one list in the order of its calls, then printText
// or printJson turns them into output, and the exit status follows from that list and from damage
// to the user file. The checks name nodes and settings only as the store does; file, line and
// column are looked up afterwards, while printing. The checks ask the store and the library's
// singletons, so findMistakes calls host.catalogue() before the first of them.
const ZString kUsedActions(L"STATION.NKTools.UsedActions");
const ZString kCategories(L"STATION.NKTools.ActionCategory");
const ZString kHiddenItems(L"STATION.SYSTEM.HideMenuItem");
const ZString kToolbars(L"STATION.SYSTEM.Toolbars");
const ZString kGui(L"USER.SYSTEM.GUI");
const ZString kHelp(L"USER.SYSTEM.GUI.HELP");
constexpr unsigned kMostRecentProjects = 10;

// A setting a finding is about, as the store names it; index: the one value it is about.
struct Subject {
    // The bare name without its node, which the Finding holds once for all its settings.
    ZString setting;
    // Counts from 0: index 2 of MRU is its third value and prints as "MRU[2]". Without an index
    // the finding is about the setting as a whole.
    std::optional<unsigned> index;
};

// Node and settings (at least one) as the store names them; the message with the texts of the
// files escaped.
struct Finding {
    // The short form for a finding about one setting as a whole.
    Finding(const ZString& node, const ZString& setting, std::string message)
        : node(node), settings{{setting, std::nullopt}}, message(std::move(message)) {}
    Finding(const ZString& node, std::vector<Subject> settings, std::string message)
        : node(node), settings(std::move(settings)), message(std::move(message)) {}

    ZString node;
    // Must not be empty: findingLine and findingJson read the place of the first entry without a
    // test.
    std::vector<Subject> settings;
    std::string message;
};

// The parser refuses the two flags together, so at most one of them is true.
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

// key(kGui, L"MRU") gives "USER.SYSTEM.GUI.MRU", the full path the value calls of ZSettings take
// here. A Finding keeps node and name apart instead.
ZString key(const ZString& node, const ZString& name) {
    return node + L"." + name;
}

ZString number(unsigned int value) {
    ZString out;
    out.set(value);
    return out;
}

// With " and " as last, three items give "a, b and c" and two give "a and b". The first position
// is tested before the last one, so a single item gets no separator.
std::string listedWith(const std::vector<std::string>& items, const char* last) {
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i)
        out += (i == 0 ? "" : i + 1 == items.size() ? last : ", ") + items[i];
    return out;
}

std::string listed(const std::vector<std::string>& items) {
    return listedWith(items, " and ");
}

void checkNumberNames(const ZString& node, const std::string& consequence, Findings& findings) {
    for (const ZString& name : settingNames(node)) {
        unsigned int id = 0;
        // checkCategories and namesOfIds pass over names that fail this same conversion, so such a
        // name is reported here and not a second time there.
        if (!name.get(id))
            findings.push_back({node, name, "the setting name is not a number, so " + consequence});
    }
}

// The action a category value assigns: the name before ";" when there are exactly two parts.
ZString assignedAction(const ZString& value) {
    ZStringTokenizer tokens(value, L";");
    ZString action = value;
    // "A;B" gives "A", while "A" and "A;B;C" are returned whole.
    if (tokens.getTokenCount() == 2) tokens.first(action);
    return action;
}

std::set<unsigned int> categoryIds() {
    std::vector<ZMultiLangString> names;
    NkActionCategory::getInstance()->getCatNamesAsMls(names);
    std::set<unsigned int> ids;
    // The resource id of a category's name serves as the category id, to be compared with the
    // numeric setting names.
    for (const ZMultiLangString& name : names) ids.insert(name.getResId(0));
    return ids;
}

// Makes two checks in one pass over the categories: ids without a name are reported at once, while
// actions are gathered first and judged when every category has been read.
void checkCategories(Findings& findings) {
    std::set<unsigned int> known = categoryIds();
    // Ordered by action, so these findings come in the order of the action texts, not of the
    // files.
    std::map<ZString, std::vector<Subject>> settingsOfAction;
    for (const ZString& name : settingNames(kCategories)) {
        unsigned int id = 0;
        if (!name.get(id)) continue;
        if (!known.count(id))
            findings.push_back({kCategories, name,
                                "category id " + text(name) +
                                    " has no name among the library's string resources, so "
                                    "its actions belong to no category"});
        // A category without a name is not skipped: its actions still count as assigned, so it can
        // also appear in a finding about an action with several categories.
        unsigned count = ZSettings::getCountOfValues(key(kCategories, name));
        for (unsigned i = 0; i < count; ++i) {
            std::vector<Subject>& settings = settingsOfAction[assignedAction(
                ZSettings::getStringSetting(key(kCategories, name), i))];
            // An action listed twice under one category adds one entry only and so does not pass
            // for an action of two categories. Looking at the last entry is enough, because all
            // values of one setting are read in a row.
            if (settings.empty() || settings.back().setting != name)
                settings.push_back({name, std::nullopt});
        }
    }
    for (const auto& [action, settings] : settingsOfAction) {
        if (settings.size() < 2) continue;
        // The category named in the message is the library's own answer, not one worked out here
        // from the order of the settings.
        CString kept = NkActionCategory::getInstance()->getCategory(action.c_str());
        findings.push_back({kCategories, settings,
                            "the action " + text(action) +
                                " is assigned to more than one "
                                "category; the library keeps only the last, " +
                                quoted(ZString(kept.str()))});
    }
}

// The setting name the library took each id from: of names with one number, the last.
std::map<unsigned int, ZString> namesOfIds(const ZString& node) {
    std::map<unsigned int, ZString> names;
    for (const ZString& name : settingNames(node)) {
        unsigned int id = 0;
        // Assigning replaces the entry of an earlier name with the same number; an insert would
        // keep the first name instead of the last.
        if (name.get(id)) names[id] = name;
    }
    return names;
}

// Groups the used actions by the short-text key they reduce to, then reports a group when it has
// two or more ids and its key has no text id. An action that is alone with its key is not
// reported.
void checkShortTextKeys(HostProcess& host, Findings& findings) {
    NKUsedActions& used = host.catalogue().usedActions();
    std::map<unsigned int, ZString> names = namesOfIds(kUsedActions);
    CUIntArray ids;
    used.getAllIds(ids);
    std::map<ZString, std::vector<unsigned int>> idsOfKey;
    for (int i = 0; i < ids.GetSize(); ++i) {
        ZString action;
        used.getAction(action, ids[i]);
        idsOfKey[HostCatalogue::shortTextKey(action)].push_back(ids[i]);
    }
    for (const auto& [shortTextKey, keyIds] : idsOfKey) {
        // Stays 0 when the lookup sets nothing, and 0 is taken below as having no short text.
        unsigned int textId = 0;
        NKShortTextManager::getInstance()->getShortTextID(textId, shortTextKey, true);
        if (keyIds.size() < 2 || textId != 0) continue;
        std::vector<Subject> settings;
        std::vector<std::string> texts;
        for (unsigned int id : keyIds) {
            ZString action;
            used.getAction(action, id);
            // The library knows the action by its number alone; names leads back to the setting
            // name under which placeOf looks up the line.
            settings.push_back({names[id], std::nullopt});
            texts.push_back(quoted(action));
        }
        findings.push_back({kUsedActions, settings,
                            listed(texts) + " reduce to the short-text key " +
                                quoted(shortTextKey) +
                                ", which no category gives an id, so they have no short text"});
    }
}

void checkHiddenItems(Findings& findings) {
    for (const ZString& name : settingNames(kHiddenItems)) {
        // Value 0 of the setting names the action that decides about the item; further values are
        // not looked at.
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
    // Both the table and its size are found by symbol name in the loaded module. A module that
    // lacks either one counts as holding no string.
    const auto* strings =
        static_cast<const NkStringResource*>(GetProcAddress(module, NK_STRING_TABLE_SYMBOL));
    const auto* count =
        static_cast<const unsigned*>(GetProcAddress(module, NK_STRING_TABLE_SIZE_SYMBOL));
    if (!strings || !count) return false;
    // Compares ids and never looks at the text, which is how an entry with an empty text still
    // counts as held.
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
        // settings.get fills both ids, but only the first is checked for a title.
        unsigned int id = 0, largeId = 0;
        settings.get(name, module, id, largeId);
        CString title;
        // The table is searched only when LoadString gives no title, so a finding needs both
        // lookups to fail.
        if (title.LoadString(id) || tableHolds(host.resources(), id)) continue;
        // The node here is the toolbar's own, one level below kToolbars, with ToolbarID as a
        // setting inside it.
        findings.push_back({key(kToolbars, name), L"ToolbarID",
                            "toolbar id " + text(number(id)) +
                                " has no title resource, so the toolbar goes by its name"});
    }
}

void checkRecentProjects(Findings& findings) {
    ZString list = key(kGui, L"MRU");
    // A missing list counts as one without entries and is no finding.
    unsigned count = ZSettings::existSetting(list, true) ? ZSettings::getCountOfValues(list) : 0;
    for (unsigned i = 0; i < count; ++i) {
        ZString entry = ZSettings::getStringSetting(list, i);
        // An entry is a path followed by its pages, parted by "$". A "$" within the path therefore
        // cuts it: "C:\a$b\c.prj$1" reads as the path "C:\a" with the pages "b\c.prj" and "1". The
        // slash in a page is what gives the cut away.
        ZStringTokenizer tokens(entry, L"$");
        ZString path, page;
        tokens.first(path);
        std::vector<std::string> pages;
        bool split = false;
        while (tokens.next(page)) {
            split = split || page.find(L'/') != ZString::npos || page.find(L'\\') != ZString::npos;
            // Collected even before a cut is noticed, since the message lists all the pages,
            // including those ahead of the telling one.
            pages.push_back(quoted(page));
        }
        // Carries the index, so the output names the one entry, such as "MRU[3]", though its place
        // is that of the whole setting.
        if (split)
            findings.push_back({kGui, std::vector<Subject>{{L"MRU", i}},
                                "the path of " + quoted(entry) +
                                    " holds \"$\", so it reads as the path " + quoted(path) +
                                    " with the pages " + listed(pages)});
    }
}

void checkProjectsCount(Findings& findings) {
    ZString count = key(kGui, L"LAST_PROJECTS_COUNT");
    // Tested ahead of the value, because the default of 0 used below could not be told from a 0
    // that is set.
    if (!ZSettings::existSetting(count, true)) {
        findings.push_back(
            {kGui, L"LAST_PROJECTS_COUNT", "the setting is missing, so no project is listed"});
        return;
    }
    unsigned value = ZSettings::getUIntSetting(count, 0);
    // 10 itself passes; 11 is the first value reported.
    if (value > kMostRecentProjects)
        findings.push_back({kGui, L"LAST_PROJECTS_COUNT",
                            "the setting is " + std::to_string(value) +
                                ", more than the 10 the list can show; it counts as 10"});
}

// With optional set, a missing setting is no finding. With mayBePath set, a value that holds a
// slash or backslash is taken as a path.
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
    // With mayBePath, "help/main.chm" is tested as it stands, while "main.chm" goes through the
    // module's getHelpFileName. Without mayBePath both go through it.
    ZString file = isPath ? value : host.module().getHelpFileName(value);
    if (!ZFileName(file).existFile())
        findings.push_back({kHelp, name,
                            quoted(value) + " names the help file " +
                                quoted(help_requests::belowBase(file)) + ", which does not exist"});
}

// Only the main help file may be given as a path, and only the project error file may be left
// unnamed.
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
    // From here on the checks read nodes under USER only, which is why they come after the return
    // above.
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

// Where a finding points, as editors take it: FILE:LINE:COLUMN; a file alone has line 0, and
// nowhere (no file holds the node) an empty file.
struct Place {
    std::string file;
    unsigned long line = 0;
    unsigned long column = 0;
};

// "A.B.C" gives "A.B", and "A" gives an empty path, which ends the climb in placeOf.
ZString parentOf(const ZString& path) {
    std::size_t dot = path.rfind(L'.');
    return dot == ZString::npos ? ZString() : ZString(path.substr(0, dot));
}

// The file that holds the path's top node.
const FilePlaces* fileHolding(const std::vector<FilePlaces>& files, const ZString& path) {
    // Compares the part before the first dot: "USER.SYSTEM.GUI" belongs to the file whose node is
    // "USER". A path without a dot is compared whole. The returned pointer points into files and
    // is valid only as long as that vector is unchanged.
    for (const FilePlaces& file : files)
        if (path.substr(0, path.find(L'.')) == file.node) return &file;
    return nullptr;
}

// The setting's start tag; for a missing setting that of its node, or of the nearest node above
// it that the file holds, else the file alone.
Place placeOf(const std::vector<FilePlaces>& files, const ZString& node, const ZString& setting) {
    const FilePlaces* file = fileHolding(files, node);
    if (!file) return {};
    Place place{file_text::shown(file->file)};
    const ZSettingsPlaces::Place* found = file->places->setting(node, setting);
    // Does not run when the setting itself was found. For a missing LAST_PROJECTS_COUNT it tries
    // USER.SYSTEM.GUI, then USER.SYSTEM, then USER, and stops at the first one the file holds.
    for (ZString path = node; !found && !path.empty(); path = parentOf(path))
        found = file->places->node(path);
    if (found) place.line = found->line, place.column = found->column;
    return place;
}

// Gives one place for each setting in the same order, even where no file holds the node, so that
// findingJson can pair the two by index.
std::vector<Place> placesOf(const std::vector<FilePlaces>& files, const Finding& finding) {
    std::vector<Place> places;
    for (const Subject& subject : finding.settings)
        places.push_back(placeOf(files, finding.node, subject.setting));
    return places;
}

// The caller passes the escaping that fits its output: printable for text, jsonText for JSON. An
// index is appended in brackets.
std::string subjectName(const Subject& subject, std::string (*shown)(const ZString&)) {
    std::string name = shown(subject.setting);
    return subject.index ? name + "[" + std::to_string(*subject.index) + "]" : name;
}

std::string located(const Place& place) {
    if (place.line == 0) return place.file;
    return place.file + ":" + std::to_string(place.line) + ":" + std::to_string(place.column);
}

// "FILE:LINE:COLUMN: NODE, setting NAME: MESSAGE; also at FILE:LINE:COLUMN, ...", the place of
// each further setting after the message.
std::string findingLine(const Finding& finding, const std::vector<Place>& places) {
    std::vector<std::string> names, further;
    for (const Subject& subject : finding.settings)
        names.push_back(subjectName(subject, printable));
    // Starts at 1 because the first place already leads the line. Places without a file are left
    // out, so fewer may follow than there are settings.
    for (std::size_t i = 1; i < places.size(); ++i)
        if (!places[i].file.empty()) further.push_back(located(places[i]));
    std::string line = places[0].file.empty() ? "" : located(places[0]) + ": ";
    line += printable(finding.node) + (names.size() == 1 ? ", setting " : ", settings ") +
            listed(names) + ": " + finding.message;
    if (!further.empty()) line += "; also at " + listedWith(further, ", ");
    return line;
}

void printText(const HostFiles& files, const Findings& findings,
               const std::optional<FileDamage>& damage) {
    if (damage)
        std::printf("%s:%lu:%lu: %s.\n", damage->file.c_str(), damage->line, damage->column,
                    damageMessage(*damage).c_str());
    for (const Finding& finding : findings)
        std::printf("%s.\n", findingLine(finding, placesOf(files.places(), finding)).c_str());
    // The damage is not in findings, so it is added to the number here.
    std::size_t count = findings.size() + (damage ? 1 : 0);
    if (count == 0)
        std::printf("No mistakes found.\n");
    else
        std::printf("%zu mistake%s found.\n", count, count == 1 ? "" : "s");
}

// file, line and column; null where the place does not tell.
Json placeJson(const Place& place) {
    return {{"file", place.file.empty() ? Json() : Json(place.file)},
            {"line", place.line == 0 ? Json() : Json(place.line)},
            {"column", place.line == 0 ? Json() : Json(place.column)}};
}

Json findingJson(const Finding& finding, const std::vector<Place>& places) {
    // The first setting's place also stands for the whole finding at the top level; the places
    // array repeats it together with the others.
    Json out = placeJson(places[0]);
    out["node"] = jsonText(finding.node);
    out["settings"] = Json::array();
    out["places"] = Json::array();
    for (std::size_t i = 0; i < places.size(); ++i) {
        std::string name = subjectName(finding.settings[i], jsonText);
        out["settings"].push_back(name);
        Json place = placeJson(places[i]);
        place["setting"] = name;
        out["places"].push_back(place);
    }
    out["message"] = finding.message;
    return out;
}

void printJson(const HostFiles& files, const Findings& findings,
               const std::optional<FileDamage>& damage) {
    // The explicit array makes the key hold [] when nothing is found, so the output has the same
    // form either way.
    Json out = {{"findings", Json::array()}};
    // The damage comes first and has the same keys as a finding, with a null node and empty lists.
    if (damage)
        out["findings"].push_back({{"file", damage->file},
                                   {"line", damage->line},
                                   {"column", damage->column},
                                   {"node", nullptr},
                                   {"settings", Json::array()},
                                   {"places", Json::array()},
                                   {"message", damageMessage(*damage)}});
    for (const Finding& finding : findings)
        out["findings"].push_back(findingJson(finding, placesOf(files.places(), finding)));
    std::printf("%s\n", out.dump(2).c_str());
}

int runCheck(HostProcess& host, const CheckOptions& options) {
    Findings findings = findMistakes(host);
    // Kept apart from the findings because it belongs to no node or setting, yet it alone is
    // enough for a failing exit status.
    const std::optional<FileDamage>& damage = host.files().userFileDamage();
    if (options.json)
        printJson(host.files(), findings, damage);
    else if (!options.quiet)
        printText(host.files(), findings, damage);
    return findings.empty() && !damage ? kExitOk : kExitFailed;
}

void addCheckCommand(CLI::App& program, CommandSet& commands) {
    // Parsing writes the flags into this object after the function has returned, and the run
    // function reads them later still. The copy of the shared pointer in the lambda keeps it alive
    // for both.
    auto options = std::make_shared<CheckOptions>();
    CLI::App* command = commands.add(
        program, kCheckCommand.name, kCheckCommand.description,
        [options](HostProcess& host) { return runCheck(host, *options); }, file_use::keepsPlaces());
    command->add_flag("--json", options->json, "Print the findings as a JSON object");
    command->add_flag("--quiet", options->quiet, "Print nothing; only the exit status tells")
        ->excludes("--json");
}

}  // namespace

// The extern declaration in Commands.h makes this visible to other source files; a const at
// namespace scope would otherwise be local to this one.
const ProgramCommand kCheckCommand = {
    "check",
    "Find mistakes in the configuration and print each at its file, line and column, with its "
    "node and setting. Exit status 0: nothing to report; 1: mistakes found.",
    addCheckCommand};
