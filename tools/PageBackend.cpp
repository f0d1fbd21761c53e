// The page's side of the host: the configuration as the page draws it, and each edit through the
// library and the locked save of the file that holds it.
#include "PageBackend.h"

#include <climits>
#include <list>
#include <optional>
#include <vector>

#include "AfActionManager.h"
#include "BundledSamples.h"
#include "CStringArray.h"
#include "CUIntArray.h"
#include "ConfigurationJson.h"
#include "FileText.h"
#include "HostError.h"
#include "NKMruProjects.h"
#include "NkActionCategory.h"
#include "Printable.h"
#include "ZBaseException.h"
#include "ZMultiLangString.h"
#include "ZSettings.h"

using serve::Answer;
using serve::Json;

namespace {

const ZString kRecentList(L"USER.SYSTEM.GUI.MRU");
const ZString kRecentEntryDelimiter(L"$");

// A refusal the page shows as it is.
struct Refusal {
    int status;
    std::string sentence;
};

Answer failed(int status, const std::string& sentence) {
    return {status, Json{{"error", sentence}}};
}

// A sentence of the host's own ("cannot ...") as the page shows it: capital and full stop.
std::string sentence(std::string text) {
    if (!text.empty() && text[0] >= 'a' && text[0] <= 'z')
        text[0] = static_cast<char>(text[0] - 'a' + 'A');
    return text + ".";
}

bool isControl(char32_t unit) {
    return unit < 0x20 || (unit >= 0x7F && unit <= 0x9F);
}

// Text the user typed: UTF-8 (the JSON parser checked that), not empty, no control characters.
ZString typedText(const Json& value, const std::string& what) {
    if (!value.is_string()) throw Refusal{400, "The " + what + " is not a text."};
    std::string text = value.get<std::string>();
    if (text.empty()) throw Refusal{400, "The " + what + " is empty."};
    ZString typed = ZString::fromUtf8(text);
    for (wchar_t unit : typed)
        if (isControl(static_cast<char32_t>(unit)))
            throw Refusal{400, "The " + what + " holds a control character."};
    return typed;
}

// A text of the recent projects list, where "$" separates a path from its pages.
ZString entryText(const Json& value, const std::string& what) {
    ZString text = typedText(value, what);
    if (text.find(L'$') != ZString::npos)
        throw Refusal{400,
                      "The " + what + " holds \"$\", which the recent projects list cannot keep."};
    return text;
}

const Json& member(const Json& body, const char* name) {
    static const Json missing;
    auto found = body.find(name);
    return found == body.end() ? missing : *found;
}

unsigned int commandId(const Json& value) {
    if (!value.is_number_unsigned() || value.get<unsigned long long>() > UINT_MAX)
        throw Refusal{400, "The id is not a command id (a whole number from 0 to 4294967295)."};
    return value.get<unsigned int>();
}

std::string fingerprintNow(const std::string& file, const std::string& loaded) {
    if (file_text::isStandardInput(file)) return loaded;
    return file_text::fingerprint(file_text::read(file, "file"));
}

bool isUsedId(NKUsedActions& used, unsigned int id) {
    CUIntArray ids;
    used.getAllIds(ids);
    for (int i = 0; i < ids.GetSize(); ++i)
        if (ids[i] == id) return true;
    return false;
}

// An action of a category, named by its text as the page shows it.
std::optional<CString> categorisedAction(const std::string& shown) {
    NkActionCategory* registry = NkActionCategory::getInstance();
    CStringArray names;
    registry->getCatNames(names);
    for (int i = 0; i < names.GetSize(); ++i) {
        std::vector<CString> actions;
        registry->getActions(names[i], actions);
        for (const CString& action : actions)
            if (jsonText(ZString(action.str())) == shown) return action;
    }
    return std::nullopt;
}

// The name of the category with this id, which setCategory takes.
std::optional<CString> categoryWithId(long long id) {
    NkActionCategory* registry = NkActionCategory::getInstance();
    CStringArray names;
    registry->getCatNames(names);
    std::vector<ZMultiLangString> withIds;
    registry->getCatNamesAsMls(withIds);
    for (int i = 0; i < names.GetSize(); ++i)
        if (withIds[static_cast<std::size_t>(i)].getResId(0) == id) return names[i];
    return std::nullopt;
}

}  // namespace

bool PageBackend::changedOnDisk() const {
    HostFiles& files = m_host.files();
    try {
        return fingerprintNow(files.stationFile(), files.stationFingerprint()) !=
                   files.stationFingerprint() ||
               fingerprintNow(files.userFile(), files.userFingerprint()) != files.userFingerprint();
    } catch (const HostError&) {
        return true;
    }
}

bool PageBackend::reload() {
    try {
        m_host.reloadFiles();
        m_reloadFailed = false;
    } catch (const HostError& failure) {
        m_reloadFailed = true;
        m_reloadProblem = failure.what();
    }
    return !m_reloadFailed;
}

Answer PageBackend::state() {
    if ((m_reloadFailed || changedOnDisk()) && !reload())
        return failed(
            500, "The files changed on disk and cannot be loaded: " + sentence(m_reloadProblem));
    return {200, stateJson()};
}

Json PageBackend::version() {
    HostFiles& files = m_host.files();
    Json out = Json::object();
    for (const auto& [key, file, loaded] :
         {std::tuple{"station", files.stationFile(), files.stationFingerprint()},
          std::tuple{"user", files.userFile(), files.userFingerprint()}}) {
        try {
            out[key] = fingerprintNow(file, loaded);
        } catch (const HostError&) {
            out[key] = nullptr;
        }
    }
    return out;
}

Json PageBackend::stateJson() {
    Json state = configurationJson(m_host);
    HostFiles& files = m_host.files();
    state["files"] = {{"station", fileJson(files.stationFile(), files.stationFingerprint())},
                      {"user", fileJson(files.userFile(), files.userFingerprint())}};
    state["fileMenu"] = fileMenuJson();
    state["shortTexts"] = shortTexts();
    return state;
}

Json PageBackend::fileJson(const std::string& file, const std::string& fingerprint) const {
    return {{"path", jsonText(ZString::fromFileName(file))},
            {"fingerprint", fingerprint},
            {"sample", insideBundledSamples(file)}};
}

Json PageBackend::shortTexts() const {
    NkActionCategory* registry = NkActionCategory::getInstance();
    CStringArray names;
    registry->getCatNames(names);
    Json out = Json::object();
    for (int i = 0; i < names.GetSize(); ++i) {
        std::vector<CString> actions;
        registry->getActions(names[i], actions);
        for (const CString& action : actions) {
            ZString shortText;
            AfActionManager::getInstance()->getShortText(
                shortText, HostCatalogue::shortTextKey(ZString(action.str())));
            out[jsonText(ZString(action.str()))] = jsonText(shortText);
        }
    }
    return out;
}

bool PageBackend::savesStation(const std::string& route) const {
    return route == "category" || route == "used-action";
}

void PageBackend::requireSavable(bool station) const {
    const HostFiles& files = m_host.files();
    const std::string& file = station ? files.stationFile() : files.userFile();
    const char* what = station ? "station file" : "user file";
    if (insideBundledSamples(file))
        throw Refusal{403, std::string("The ") + what +
                               " is one of the bundled samples, which are never written; start "
                               "nkhost serve with a " +
                               what + " of your own (--" + (station ? "station" : "user") +
                               " FILE)."};
    if (!station && files.userFileDamage())
        throw Refusal{409,
                      "The user file is damaged and its backup is shown in its place; repair it "
                      "with a command that saves it first."};
    if (m_reloadFailed)
        throw Refusal{409,
                      "The files cannot be loaded as they are on disk now; reload the page once "
                      "they are valid."};
}

// A refusal comes before anything changed, so the store stays the view the page shows; after a
// save, or a failed one, the store becomes the files again: without a refused edit, with what
// another program saved meanwhile.
Answer PageBackend::change(const std::string& route, const Json& body) {
    bool station = savesStation(route);
    Answer answer{200, Json()};
    try {
        requireSavable(station);
        applyChange(route, body);
        m_host.files().saveShared(station, HostProcess::tell);
    } catch (const Refusal& refusal) {
        return failed(refusal.status, refusal.sentence);
    } catch (const StaleFile&) {
        answer = failed(409, std::string("The ") + (station ? "station" : "user") +
                                 " file was changed by another program since this page showed "
                                 "it; reload to see the change.");
    } catch (const HostError& failure) {
        answer = failed(500, sentence(failure.what()));
    } catch (ZBaseException& failure) {
        failure.fixMessage();
        answer = failed(500, "The settings store failed: " + sentence(failure.what()));
    }
    if (!reload() && answer.status == 200)
        return failed(500, "The change was saved, but the files cannot be loaded again: " +
                               sentence(m_reloadProblem));
    if (answer.status == 200) answer.body = Json{{"ok", true}, {"state", stateJson()}};
    return answer;
}

void PageBackend::applyChange(const std::string& route, const Json& body) {
    if (route == "category") return moveToCategory(body);
    if (route == "used-action") return setUsedAction(body);
    if (route == "project") return openProject(body);
    if (route == "recent/remove") return removeRecent(body);
    clearRecent();
}

void PageBackend::moveToCategory(const Json& body) {
    m_host.catalogue();
    const Json& action = member(body, "action");
    const Json& category = member(body, "category");
    if (!action.is_string()) throw Refusal{400, "The action is not a text."};
    if (!category.is_number_integer()) throw Refusal{400, "The category is not a category id."};
    std::optional<CString> found = categorisedAction(action.get<std::string>());
    if (!found)
        throw Refusal{
            404, "There is no action \"" + action.get<std::string>() + "\" in the categories."};
    std::optional<CString> target = categoryWithId(category.get<long long>());
    if (!target) throw Refusal{404, "There is no category with the id " + category.dump() + "."};
    NkActionCategory::getInstance()->setCategory(*found, *target);
    NkActionCategory::getInstance()->writeAll();
}

void PageBackend::setUsedAction(const Json& body) {
    NKUsedActions& used = m_host.catalogue().usedActions();
    unsigned int id = commandId(member(body, "id"));
    const Json& action = member(body, "action");
    if (action.is_null()) {
        if (!isUsedId(used, id) || !used.deleteIdAction(id))
            throw Refusal{404, "There is no used action with the id " + std::to_string(id) + "."};
    } else if (!used.setIdAction(id, CString(typedText(action, "action").c_str()))) {
        throw Refusal{400,
                      "The library did not take the action for the id " + std::to_string(id) + "."};
    }
    if (!used.writeAllUsedActions())
        throw HostError(kExitFailed, "the library could not store the used actions");
}

void PageBackend::openProject(const Json& body) {
    ZString path = entryText(member(body, "path"), "project path");
    const Json& pages = member(body, "pages");
    if (!pages.is_null() && !pages.is_array())
        throw Refusal{400, "The pages are not a list of texts."};
    std::list<ZString> typed;
    for (const Json& page : pages.is_array() ? pages : Json::array())
        typed.push_back(entryText(page, "page"));
    if (!NKMruProjects::setProject(path) || !NKMruProjects::setPages(path, typed))
        throw HostError(kExitFailed, "the recent projects list could not be changed");
}

// The library has no call that removes a project or empties the list: these are the host's own,
// each one replacement of the list's setting.
void PageBackend::removeRecent(const Json& body) {
    const Json& path = member(body, "path");
    if (!path.is_string()) throw Refusal{400, "The project path is not a text."};
    std::vector<ZString> kept;
    bool removed = false;
    unsigned int count =
        ZSettings::existSetting(kRecentList, true) ? ZSettings::getCountOfValues(kRecentList) : 0;
    for (unsigned int i = 0; i < count; ++i) {
        ZString entry = ZSettings::getStringSetting(kRecentList, i);
        ZString project = entry.substr(0, entry.find(kRecentEntryDelimiter));
        if (jsonText(project) == path.get<std::string>())
            removed = true;
        else
            kept.push_back(entry);
    }
    if (!removed)
        throw Refusal{404, "The project \"" + path.get<std::string>() +
                               "\" is not among the recent projects."};
    ZSettings::replaceSetting(kRecentList, DS_STRING, kept);
}

void PageBackend::clearRecent() {
    if (ZSettings::existSetting(kRecentList, true))
        ZSettings::replaceSetting(kRecentList, DS_STRING, {});
}
