#pragma once

#include <functional>
#include <optional>
#include <string>

// The host's two settings files: the station file, which holds the node STATION and is never
// written, and the user file, which holds the node USER. Saving keeps the last good user file
// as its backup (the user file's name followed by ".bak"); a damaged user file is set aside and
// the backup loaded in its place.
class HostFiles {
  public:
    using Notice = std::function<void(const std::string& sentence)>;

    HostFiles(std::string stationFile, std::string userFile);

    // Loads both files into the store. A file that cannot be read, is not a settings file or
    // holds more than its own node is refused with a HostError and no file is touched, except
    // that a damaged user file whose backup loads is set aside under a new name, the backup
    // copied in its place, and notice told so in one sentence.
    void load(const Notice& notice);
    // Saves the store's USER node to the user file, after keeping the user file as it was last
    // loaded or saved as the backup.
    void saveUser();

    const std::string& stationFile() const { return m_stationFile; }
    const std::string& userFile() const { return m_userFile; }
    static std::string backupFile(const std::string& userFile);

  private:
    // A damaged user file, whose backup the store holds instead.
    struct Recovery {
        std::string damage;
        std::string damagedText;
    };

    // The station file holds only the node STATION; the store is empty again afterwards.
    void checkStationAlone() const;
    std::optional<Recovery> loadUser();
    Recovery loadBackup(const std::string& damage, std::string damagedText);
    void loadStation();
    void recover(const Recovery& recovery, const Notice& notice);
    std::string setAside(const std::string& damagedText) const;

    std::string m_stationFile;
    std::string m_userFile;
    // The user file's bytes as last loaded or saved: what the next save keeps as the backup.
    std::string m_goodUserText;
};
