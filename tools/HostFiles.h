#pragma once

#include <sys/types.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "FileLock.h"
#include "HostError.h"
#include "ZSettingsDocument.h"
#include "ZSettingsPlaces.h"

/// What a command does with the settings files.
struct FileUse {
    /// It saves the user file: it holds the user file's lock from before reading to the end.
    bool savesUserFile = false;
    /// It reads its own input from standard input, so neither file may be "-".
    bool readsStandardInput = false;
    /// It reads what only the user file holds, so it needs one (so does every command that saves).
    bool readsUserFile = false;
    /// It tells where in the files each node and setting is: the places are kept.
    bool keepsPlaces = false;
};

/// The uses commands declare, each set by its field's name.
namespace file_use {
constexpr FileUse readsUserFile() {
    FileUse use;
    use.readsUserFile = true;
    return use;
}
constexpr FileUse savesUserFile() {
    FileUse use = readsUserFile();
    use.savesUserFile = true;
    return use;
}
constexpr FileUse readsStandardInput() {
    FileUse use;
    use.readsStandardInput = true;
    return use;
}
constexpr FileUse keepsPlaces() {
    FileUse use;
    use.keepsPlaces = true;
    return use;
}
}  // namespace file_use

/// Where the nodes and settings of one loaded file start.
struct FilePlaces {
    /// The file as given; the backup's name when the backup stood in for a damaged user file.
    std::string file;
    /// The node the file holds: STATION or USER.
    ZString node;
    /// Not null.
    std::shared_ptr<const ZSettingsPlaces> places;
};

/// A save refused because another process changed a setting of the file that this one changed
/// too, since this one loaded or saved the file.
class StaleFile : public HostError {
  public:
    using HostError::HostError;
};

/// A damaged user file: where the store found it is not a valid settings file, the file and the
/// problem as messages show them.
struct FileDamage {
    std::string file;
    unsigned long line = 0;
    unsigned long column = 0;
    std::string problem;
};

/// The host's two settings files: the station file, which holds the node STATION and is written
/// only by saveShared, and the user file, which holds the node USER. Each is read once, whole
/// ("-": standard input), each time the files are loaded. Saving keeps the user file as it was last
/// loaded as its backup (the user file's name followed by ".bak"). A damaged user file is one that
/// was read whole and is not a valid settings file: its backup is used in its place; only a command
/// that saves repairs it on disk, setting the damaged file aside. Without a user file the store
/// holds STATION alone.
class HostFiles {
  public:
    using Notice = std::function<void(const std::string& sentence)>;

    /// userFile: none, so that only the station file is read.
    HostFiles(std::string stationFile, std::optional<std::string> userFile, FileUse use = {});

    /// Loads both files into the store. A file that cannot be read, is not a settings file or
    /// holds more than its own node is refused with a HostError and no file is touched; so is a
    /// save that would be refused. A damaged user file whose backup loads is told to notice in one
    /// sentence; when the command saves, it is set aside under a new name and the backup copied
    /// in its place. A command that saves is refused without a user file.
    void load(const Notice& notice);
    /// Saves the store's node of the station file (station) or the user file while other
    /// processes may save the same file, the whole save under the file's lock: the file as it is
    /// now becomes its backup ("NAME.bak"), this process's changes are applied onto it, and a
    /// setting that another process changed too since the load refuses the save (StaleFile),
    /// leaving the files as they were. A warning of the save goes to notice. The store follows
    /// the file's content then; load the files again to see it whole.
    void saveShared(bool station, const Notice& notice);
    /// Saves the store's USER node to the user file, after keeping the user file as it was last
    /// loaded or saved as the backup. A warning of the save goes to notice.
    void saveUser(const Notice& notice);

    /// The fingerprint (file_text::fingerprint) of each file's bytes as last loaded.
    const std::string& stationFingerprint() const { return m_stationFingerprint; }
    const std::string& userFingerprint() const { return m_userFingerprint; }
    const std::string& stationFile() const { return m_stationFile; }
    /// None when only the station file is read.
    const std::optional<std::string>& userFile() const { return m_userFile; }
    /// The damage of the user file, whose backup the store holds instead.
    const std::optional<FileDamage>& userFileDamage() const { return m_damage; }
    /// The places of the files loaded, when the command keeps them (FileUse::keepsPlaces).
    const std::vector<FilePlaces>& places() const { return m_places; }
    /// "NAME.bak" beside the user file.
    static std::string backupFile(const std::string& userFile);

  private:
    void checkStandardInput() const;
    void prepareToSave();
    ZSettingsDocument parseStation(const std::string& text) const;
    void keepPlaces(const ZSettingsDocument& station, const std::optional<ZSettingsDocument>& user);
    // The user file's bytes stay in text when it is damaged, else they may be taken.
    ZSettingsDocument parseUser(std::string& text);
    ZSettingsDocument parseBackup(const FileDamage& damage);
    void repair(std::string damagedText, const Notice& notice);
    std::string setAside(const std::string& damagedText) const;

    std::string m_stationFile;
    std::optional<std::string> m_userFile;
    FileUse m_use;
    std::unique_ptr<FileLock> m_lock;
    // The user file's mode, which its backup and a damaged copy get too.
    std::optional<mode_t> m_userMode;
    std::optional<FileDamage> m_damage;
    std::vector<FilePlaces> m_places;
    // The user file's bytes as last loaded or saved: what the next save keeps as the backup.
    std::string m_goodUserText;
    std::string m_stationFingerprint;
    std::string m_userFingerprint;
};
