#include "HostFiles.h"

#include <vector>

#include "FileText.h"
#include "HostError.h"
#include "Printable.h"
#include "StoreView.h"
#include "ZBaseException.h"
#include "ZSNodeHandle.h"
#include "ZSettings.h"

namespace {

const ZString kStationNode(L"STATION");
const ZString kUserNode(L"USER");

// The file's content merged into the store; the store's message when it is refused.
bool merge(const std::string& file, std::string& refusal) {
    try {
        ZSettings::readSettings(ZString::fromFileName(file), ZSettings::createMissing, ZString());
        return true;
    } catch (ZBaseException& error) {
        error.fixMessage();
        refusal = error.what();
        return false;
    }
}

// Only the file's own node at the top, so that saving that node loses nothing of the file.
void requireOnlyTopLevel(const std::vector<ZString>& allowed, const std::string& what,
                         const std::string& file) {
    for (const ZString& name : store_view::topLevelNames()) {
        bool known = false;
        for (const ZString& node : allowed) known = known || name == node;
        if (!known)
            throw inputError("the " + what + " " + file_text::shown(file) + " holds \"" +
                             printable(name) + "\" beside its node " + allowed.back().toUtf8());
    }
}

}  // namespace

HostFiles::HostFiles(std::string stationFile, std::string userFile)
    : m_stationFile(std::move(stationFile)), m_userFile(std::move(userFile)) {}

std::string HostFiles::backupFile(const std::string& userFile) {
    return userFile + ".bak";
}

// Each file first alone in the empty store, so that anything it holds beside its own node shows
// even where the other file holds the same; files are touched only once both have loaded.
void HostFiles::load(const Notice& notice) {
    checkStationAlone();
    std::optional<Recovery> recovery = loadUser();
    loadStation();
    if (recovery) recover(*recovery, notice);
}

void HostFiles::checkStationAlone() const {
    file_text::read(m_stationFile, "station file");
    std::string refusal;
    if (!merge(m_stationFile, refusal))
        throw inputError("the station file is not a valid settings file: " + refusal);
    requireOnlyTopLevel({kStationNode}, "station file", m_stationFile);
    ZSNodeHandle(ZString()).clearNode(true);
}

std::optional<HostFiles::Recovery> HostFiles::loadUser() {
    std::string text = file_text::read(m_userFile, "user file");
    std::string refusal;
    if (!merge(m_userFile, refusal)) return loadBackup(refusal, std::move(text));
    requireOnlyTopLevel({kUserNode}, "user file", m_userFile);
    m_goodUserText = std::move(text);
    return std::nullopt;
}

HostFiles::Recovery HostFiles::loadBackup(const std::string& damage, std::string damagedText) {
    std::string backup = backupFile(m_userFile);
    if (!file_text::exists(backup))
        throw inputError("the user file is not a valid settings file and has no backup " +
                         file_text::shown(backup) + ": " + damage);
    std::string backupText = file_text::read(backup, "backup of the user file");
    std::string backupRefusal;
    if (!merge(backup, backupRefusal))
        throw inputError("the user file and its backup are both damaged: " + damage + "; " +
                         backupRefusal);
    requireOnlyTopLevel({kUserNode}, "backup of the user file", backup);
    m_goodUserText = std::move(backupText);
    return Recovery{damage, std::move(damagedText)};
}

void HostFiles::loadStation() {
    std::string refusal;
    if (!merge(m_stationFile, refusal))
        throw inputError("the station file is not a valid settings file: " + refusal);
}

void HostFiles::recover(const Recovery& recovery, const Notice& notice) {
    std::string aside = setAside(recovery.damagedText);
    file_text::writeAtomically(m_userFile, m_goodUserText);
    notice("the user file " + file_text::shown(m_userFile) + " was damaged (" + recovery.damage +
           "), so it was set aside as " + file_text::shown(aside) + " and its backup " +
           file_text::shown(backupFile(m_userFile)) + " was loaded in its place");
}

std::string HostFiles::setAside(const std::string& damagedText) const {
    std::string aside = m_userFile + ".damaged";
    for (int n = 2; file_text::exists(aside); ++n)
        aside = m_userFile + ".damaged-" + std::to_string(n);
    file_text::writeAtomically(aside, damagedText);
    return aside;
}

void HostFiles::saveUser() {
    file_text::writeAtomically(backupFile(m_userFile), m_goodUserText);
    try {
        ZSettings::writeSettings(ZString::fromFileName(m_userFile), kUserNode);
    } catch (ZBaseException& error) {
        error.fixMessage();
        throw HostError(kExitFailed, std::string("cannot save the user file: ") + error.what());
    }
    m_goodUserText = file_text::read(m_userFile, "user file");
}
