// The host's station and user files: loading them into the store, the backup, a damaged user file
// and saving.
#include "HostFiles.h"

#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "FileSaveError.h"
#include "FileText.h"
#include "HostError.h"
#include "Printable.h"
#include "ZBaseException.h"
#include "ZSettings.h"
#include "ZSettingsFileDamage.h"

namespace {

const ZString kStationNode(L"STATION");
const ZString kUserNode(L"USER");

std::string message(ZBaseException& error) {
    error.fixMessage();
    return error.what();
}

// The store names standard input as the host does.
ZString documentName(const std::string& file) {
    return file_text::isStandardInput(file) ? ZString(L"standard input")
                                            : ZString::fromFileName(file);
}

// Parses a file's bytes. Apart from damage only memory running out stops it, which is no damage
// and refuses the file.
ZSettingsDocument parse(const std::string& file, const std::string& text, const std::string& what) {
    try {
        return ZSettingsDocument(documentName(file), text);
    } catch (ZSettingsFileDamage&) {
        throw;
    } catch (ZBaseException& error) {
        error.fixMessage();
        throw inputError("cannot read the " + what + " " + file_text::shown(file) +
                         ": out of memory");
    }
}

// Only the file's own node at the top, so that saving that node loses nothing of the file.
void requireOnly(const ZSettingsDocument& document, const ZString& node, const std::string& what,
                 const std::string& file) {
    for (const ZString& name : document.topLevelNames())
        if (name != node)
            throw inputError("the " + what + " " + file_text::shown(file) + " holds \"" +
                             printable(name) + "\" beside its node " + node.toUtf8());
}

void merge(ZSettingsDocument&& document) {
    try {
        ZSettings::readSettings(std::move(document), ZSettings::createMissing, ZString());
    } catch (ZBaseException& error) {
        throw inputError("cannot load " + message(error));
    }
}

// Where the store found the damage, and what.
std::string described(const FileDamage& damage) {
    return damage.file + ":" + std::to_string(damage.line) + ":" + std::to_string(damage.column) +
           ": " + damage.problem;
}

std::optional<mode_t> modeOf(const std::string& file) {
    struct stat status {};
    if (::stat(file.c_str(), &status) != 0) return std::nullopt;
    return status.st_mode & 07777;
}

}  // namespace

HostFiles::HostFiles(std::string stationFile, std::string userFile, FileUse use)
    : m_stationFile(std::move(stationFile)), m_userFile(std::move(userFile)), m_use(use) {}

std::string HostFiles::backupFile(const std::string& userFile) {
    return userFile + ".bak";
}

// Each file is checked on its own, so that anything it holds beside its own node shows even
// where the other file holds the same; files are touched only once both have loaded.
void HostFiles::load(const Notice& notice) {
    checkStandardInput();
    if (m_use.savesUserFile) prepareToSave();
    std::string stationText = file_text::read(m_stationFile, "station file");
    std::string userText = file_text::read(m_userFile, "user file");
    std::string stationFingerprint = file_text::fingerprint(stationText);
    std::string userFingerprint = file_text::fingerprint(userText);
    m_damage.reset();
    ZSettingsDocument station = parseStation(stationText);
    ZSettingsDocument user = parseUser(userText);
    merge(std::move(user));
    merge(std::move(station));
    m_stationFingerprint = std::move(stationFingerprint);
    m_userFingerprint = std::move(userFingerprint);
    if (!m_damage) return;
    if (m_use.savesUserFile) return repair(std::move(userText), notice);
    notice("the user file " + file_text::shown(m_userFile) + " is damaged (" +
           described(*m_damage) + "), so its backup " + file_text::shown(backupFile(m_userFile)) +
           " is used in its place; no file was changed");
}

void HostFiles::checkStandardInput() const {
    bool station = file_text::isStandardInput(m_stationFile);
    bool user = file_text::isStandardInput(m_userFile);
    if (station && user)
        throw inputError("the station file and the user file cannot both be standard input (-)");
    if ((station || user) && m_use.readsStandardInput)
        throw inputError(std::string("the ") + (station ? "station" : "user") +
                         " file cannot be standard input (-): this command reads its text there");
}

// A save that will be refused is refused before anything is read or written; from then on
// no other nkhost saves the user file until this one ends.
void HostFiles::prepareToSave() {
    struct stat status {};
    if (file_text::isStandardInput(m_userFile) ||
        (::stat(m_userFile.c_str(), &status) == 0 && !S_ISREG(status.st_mode)))
        throw inputError("the user file " + file_text::shown(m_userFile) +
                         " is not a regular file, and this command saves it; give a file with "
                         "--user FILE");
    file_text::checkReplaceable(m_userFile, "user file");
    file_text::checkReplaceable(backupFile(m_userFile), "backup of the user file");
    try {
        m_lock = std::make_unique<FileLock>(m_userFile);
    } catch (const FileSaveError& error) {
        throw HostError(kExitFailed,
                        "cannot save the user file: " + file_text::shown(error.what()));
    }
    m_userMode = modeOf(m_userFile);
}

ZSettingsDocument HostFiles::parseStation(const std::string& text) const {
    try {
        ZSettingsDocument station = parse(m_stationFile, text, "station file");
        requireOnly(station, kStationNode, "station file", m_stationFile);
        return station;
    } catch (ZSettingsFileDamage& damage) {
        throw inputError("the station file is not a valid settings file: " + message(damage));
    }
}

ZSettingsDocument HostFiles::parseUser(std::string& text) {
    std::optional<ZSettingsDocument> user;
    try {
        user.emplace(parse(m_userFile, text, "user file"));
    } catch (ZSettingsFileDamage& damage) {
        damage.fixMessage();
        m_damage = FileDamage{damage.fileName().toUtf8(), damage.line(), damage.column(),
                              damage.problem().toUtf8()};
        return parseBackup(*m_damage);
    }
    requireOnly(*user, kUserNode, "user file", m_userFile);
    if (m_use.savesUserFile) m_goodUserText = std::move(text);
    return std::move(*user);
}

ZSettingsDocument HostFiles::parseBackup(const FileDamage& damage) {
    std::string place = described(damage);
    std::string backup = backupFile(m_userFile);
    if (file_text::isStandardInput(m_userFile) || !file_text::exists(backup))
        throw inputError("the user file is not a valid settings file and has no backup " +
                         file_text::shown(backup) + ": " + place);
    std::string text = file_text::read(backup, "backup of the user file");
    try {
        ZSettingsDocument document = parse(backup, text, "backup of the user file");
        requireOnly(document, kUserNode, "backup of the user file", backup);
        if (m_use.savesUserFile) m_goodUserText = std::move(text);
        return document;
    } catch (ZSettingsFileDamage& backupDamage) {
        throw inputError("the user file and its backup are both damaged: " + place + "; " +
                         message(backupDamage));
    }
}

void HostFiles::repair(std::string damagedText, const Notice& notice) {
    std::string aside = setAside(damagedText);
    file_text::replace(m_userFile, m_goodUserText, "user file", std::nullopt);
    notice("the user file " + file_text::shown(m_userFile) + " was damaged (" +
           described(*m_damage) + "), so it was set aside as " + file_text::shown(aside) +
           " and its backup " + file_text::shown(backupFile(m_userFile)) +
           " was loaded in its place");
}

std::string HostFiles::setAside(const std::string& damagedText) const {
    std::string aside = m_userFile + ".damaged";
    for (int n = 2; file_text::exists(aside); ++n)
        aside = m_userFile + ".damaged-" + std::to_string(n);
    file_text::replace(aside, damagedText, "damaged user file", m_userMode);
    return aside;
}

void HostFiles::saveUser(const Notice& notice) {
    file_text::replace(backupFile(m_userFile), m_goodUserText, "backup of the user file",
                       m_userMode);
    try {
        ZString warning = ZSettings::writeSettings(ZString::fromFileName(m_userFile), kUserNode);
        if (!warning.empty()) notice(warning.toUtf8());
    } catch (ZBaseException& error) {
        throw HostError(kExitFailed, "cannot save the user file: " + message(error));
    }
    m_goodUserText = file_text::read(m_userFile, "user file");
}

void HostFiles::saveShared(bool station, const Notice& notice) {
    const std::string& file = station ? m_stationFile : m_userFile;
    const std::string what = station ? "station file" : "user file";
    const std::string& loaded = station ? m_stationFingerprint : m_userFingerprint;
    struct stat status {};
    if (file_text::isStandardInput(file) || ::stat(file.c_str(), &status) != 0 ||
        !S_ISREG(status.st_mode))
        throw HostError(kExitUsage, "the " + what + " " + file_text::shown(file) +
                                        " is not a regular file, so it cannot be saved");
    file_text::checkReplaceable(file, what);
    file_text::checkReplaceable(backupFile(file), "backup of the " + what);
    std::unique_ptr<FileLock> lock;
    try {
        lock = std::make_unique<FileLock>(file);
    } catch (const FileSaveError& error) {
        throw HostError(kExitFailed,
                        "cannot save the " + what + ": " + file_text::shown(error.what()));
    }
    std::string before = file_text::read(file, what);
    const std::string backup = backupFile(file);
    std::optional<std::string> oldBackup;
    if (file_text::exists(backup)) oldBackup = file_text::read(backup, "backup of the " + what);
    file_text::replace(backup, before, "backup of the " + what, status.st_mode & 07777);
    try {
        ZString warning = ZSettings::writeSettings(ZString::fromFileName(file),
                                                   station ? kStationNode : kUserNode,
                                                   ZSettings::refuseConflicts);
        if (!warning.empty()) notice(warning.toUtf8());
    } catch (ZBaseException& error) {
        // A refused save leaves the backup as it was too.
        oldBackup
            ? (void)file_text::replace(backup, *oldBackup, "backup of the " + what, std::nullopt)
            : (void)::unlink(backup.c_str());
        if (file_text::fingerprint(before) != loaded)
            throw StaleFile(kExitFailed, "the " + what + " " + file_text::shown(file) +
                                             " was changed by another program since it was "
                                             "loaded: " +
                                             message(error));
        throw HostError(kExitFailed, "cannot save the " + what + ": " + message(error));
    }
}
