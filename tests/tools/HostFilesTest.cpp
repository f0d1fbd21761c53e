// The host's settings files: loading, the backup kept when saving, a damaged user file and files
// that cannot be read.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>

#include "HostError.h"
#include "HostFiles.h"
#include "TempDir.h"
#include "ZSNodeHandle.h"
#include "ZSettings.h"

namespace {

const char kStation[] =
    "<settings><node name=\"STATION\"><setting name=\"Kind\" type=\"DS_STRING\">"
    "<value>station</value></setting></node></settings>";

// The colour goes in unescaped, so pass plain text. Tests compare files byte for byte with this
// result, which works for a file that was copied whole but not for one the store wrote itself.
std::string userFile(const char* colour) {
    return std::string(
               "<settings><node name=\"USER\"><setting name=\"Colour\" type=\"DS_STRING\">"
               "<value>") +
           colour + "</value></setting></node></settings>";
}

// Broken off inside the second line.
const char kDamaged[] = "<settings>\n<node name=\"USER\"><setting name=\"Col";

// A value-initialised FileUse asks for neither saving nor places, which makes reading the default.
constexpr FileUse kReads{};
constexpr FileUse kSaves = file_use::savesUserFile();
constexpr FileUse kKeepsPlaces = file_use::keepsPlaces();

std::string colour() {
    return ZSettings::getStringSetting(L"USER.Colour", 0).toUtf8();
}

class HostFilesTest : public ::testing::Test {
  protected:
    // The settings are reached through static calls, so they belong to the process and not to a
    // HostFiles. Without clearing before and after, values loaded by one test would still be found
    // by the next.
    void SetUp() override { ZSNodeHandle(ZString()).clearNode(true); }
    void TearDown() override { ZSNodeHandle(ZString()).clearNode(true); }

    HostFiles hostFiles(FileUse use) const {
        return HostFiles(dir.file("station.xml"), dir.file("user.xml"), use);
    }

    // The callback keeps a pointer to the fixture and must not outlive it. Sentences add up over
    // all loads and saves of a test, so an expected size counts the whole test so far.
    HostFiles::Notice notice() {
        return [this](const std::string& sentence) { notices.push_back(sentence); };
    }

    TempDir dir;
    std::vector<std::string> notices;
};

// Saves twice to show that the backup moves on by one step: after the first save it holds blue,
// the file as loaded, and after the second it holds green, the result of the first.
TEST_F(HostFilesTest, SavingKeepsTheUserFileAsItWasLoadedAsTheBackup) {
    dir.write("station.xml", kStation);
    std::string loaded = dir.write("user.xml", userFile("blue"));
    std::filesystem::permissions(loaded, std::filesystem::perms(0600));
    HostFiles host = hostFiles(kSaves);
    host.load(notice());

    ZSettings::setStringSetting(L"USER.Colour", L"green", 0);
    // With this umask a file newly made with the usual mode 0666 would end up as 0644, so a backup
    // with 0600 must have taken its mode from the user file. The umask belongs to the whole
    // process and is put back right after the save.
    mode_t previous = umask(022);
    host.saveUser(notice());
    umask(previous);
    std::string backup = HostFiles::backupFile(loaded);
    EXPECT_EQ(TempDir::read(backup), userFile("blue"));
    EXPECT_EQ(std::filesystem::status(backup).permissions(), std::filesystem::perms(0600))
        << "the backup is no easier to read than the file";
    // Read before the second save, which replaces this file and turns the present content into the
    // backup.
    std::string saved = TempDir::read(loaded);
    EXPECT_NE(saved.find("green"), std::string::npos);
    EXPECT_EQ(saved.find("STATION"), std::string::npos) << "the station settings stay out";

    ZSettings::setStringSetting(L"USER.Colour", L"red", 0);
    host.saveUser(notice());
    EXPECT_EQ(TempDir::read(backup), saved);
    EXPECT_EQ(TempDir::read(dir.file("station.xml")), kStation);
    EXPECT_TRUE(notices.empty());
}

// The file can still be read, so the refusal has to come from looking ahead to the save. It is
// expected from load, before saveUser is ever called. The old backup differs from the user file so
// that a replaced backup would show.
TEST_F(HostFilesTest, ASaveThatWillBeRefusedChangesNothingTheBackupIncluded) {
    dir.write("station.xml", kStation);
    std::string user = dir.write("user.xml", userFile("blue"));
    dir.write("user.xml.bak", userFile("old"));
    std::filesystem::permissions(user, std::filesystem::perms(0444));
    std::map<std::string, std::string> before = dir.contents();
    HostFiles host = hostFiles(kSaves);
    try {
        host.load(notice());
        ADD_FAILURE() << "a read-only user file was taken for saving";
    } catch (const HostError& error) {
        EXPECT_EQ(error.exitStatus(), kExitFailed);
        EXPECT_NE(std::string(error.what()).find("read-only"), std::string::npos) << error.what();
    }
    // Compares the whole folder, so a changed file fails here and so does one that was added.
    EXPECT_EQ(dir.contents(), before);
}

TEST_F(HostFilesTest, ACommandThatSavesSetsADamagedUserFileAsideAndLoadsTheBackup) {
    dir.write("station.xml", kStation);
    std::string user = dir.write("user.xml", kDamaged);
    std::filesystem::permissions(user, std::filesystem::perms(0600));
    dir.write("user.xml.bak", userFile("blue"));
    // Takes the first name for a file set aside, so the damaged file must move on to
    // user.xml.damaged-2 instead of overwriting this one.
    dir.write("user.xml.damaged", "an earlier damaged file");
    HostFiles host = hostFiles(kSaves);
    host.load(notice());

    EXPECT_EQ(colour(), "blue");
    std::map<std::string, std::string> after = dir.contents();
    EXPECT_EQ(after["user.xml"], userFile("blue"));
    EXPECT_EQ(after["user.xml.damaged"], "an earlier damaged file");
    EXPECT_EQ(after["user.xml.damaged-2"], kDamaged);
    // The file set aside keeps the mode 0600 of the user file, so moving it opens it to nobody
    // else.
    EXPECT_EQ(std::filesystem::status(dir.file("user.xml.damaged-2")).permissions(),
              std::filesystem::perms(0600));
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_NE(notices[0].find("user.xml.damaged-2"), std::string::npos) << notices[0];
    EXPECT_NE(notices[0].find("user.xml.bak"), std::string::npos) << notices[0];

    // The next save keeps the loaded backup, not the damaged file, as the backup.
    ZSettings::setStringSetting(L"USER.Colour", L"green", 0);
    host.saveUser(notice());
    EXPECT_EQ(TempDir::read(dir.file("user.xml.bak")), userFile("blue"));
}

TEST_F(HostFilesTest, ACommandThatOnlyReadsUsesTheBackupInMemoryAndChangesNoFile) {
    dir.write("station.xml", kStation);
    dir.write("user.xml", kDamaged);
    dir.write("user.xml.bak", userFile("blue"));
    std::map<std::string, std::string> before = dir.contents();
    HostFiles host = hostFiles(kReads);
    host.load(notice());

    EXPECT_EQ(colour(), "blue");
    EXPECT_EQ(dir.contents(), before);
    // An assertion that ends the test, because the lines below dereference the result.
    ASSERT_TRUE(host.userFileDamage());
    EXPECT_EQ(host.userFileDamage()->file, dir.file("user.xml"));
    EXPECT_EQ(host.userFileDamage()->line, 2u);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_NE(notices[0].find("no file was changed"), std::string::npos) << notices[0];
}

// Each file's places under its own name; the backup's when it stands in for a damaged user file.
TEST_F(HostFilesTest, PlacesAreKeptWhenAskedForWithTheFileEachCameFrom) {
    dir.write("station.xml", kStation);
    // The backup's setting on its second line.
    std::string backup = userFile("blue");
    dir.write("user.xml.bak", backup.insert(backup.find("<setting"), "\n"));
    // Both rounds have the same station file and backup; what differs is whether user.xml can be
    // parsed. The backup must stay out of the sound round.
    for (const char* user : {"sound", "damaged"}) {
        bool damaged = std::string(user) == "damaged";
        dir.write("user.xml", damaged ? kDamaged : userFile("red").c_str());
        // The second round loads into the same store as the first, so it has to start empty.
        ZSNodeHandle(ZString()).clearNode(true);
        HostFiles host = hostFiles(kKeepsPlaces);
        host.load(notice());
        // The station file comes first and the user's second. The assertion guards the two indexes
        // below.
        ASSERT_EQ(host.places().size(), 2u) << user;
        const FilePlaces& station = host.places()[0];
        const FilePlaces& loaded = host.places()[1];
        EXPECT_EQ(station.file, dir.file("station.xml"));
        EXPECT_EQ(station.node, L"STATION");
        ASSERT_TRUE(station.places && station.places->setting(L"STATION", L"Kind"));
        EXPECT_EQ(station.places->setting(L"STATION", L"Kind")->column, 32u);
        EXPECT_EQ(loaded.file, dir.file(damaged ? "user.xml.bak" : "user.xml")) << user;
        EXPECT_EQ(loaded.node, L"USER");
        ASSERT_TRUE(loaded.places && loaded.places->setting(L"USER", L"Colour")) << user;
        // The backup has a line break ahead of its setting and the sound user file has none, so 2
        // or 1 also tells which of the two texts the places were taken from.
        EXPECT_EQ(loaded.places->setting(L"USER", L"Colour")->line, damaged ? 2u : 1u) << user;
    }
    ZSNodeHandle(ZString()).clearNode(true);
    HostFiles host = hostFiles(kReads);
    host.load(notice());
    EXPECT_TRUE(host.places().empty()) << "kept only for a command that asks";
}

// One folder that load must refuse: the files are written first, then prepare runs on the same
// folder. A command that reads is expected to end with kExitUsage in each case, one that saves
// with savingExit.
struct Refusal {
    const char* name;
    std::map<std::string, std::string> files;
    // Makes what a file cannot give as text.
    std::function<void(const TempDir&)> prepare = nullptr;
    // A command that saves refuses some before reading, as saves it could not make.
    HostExit savingExit = kExitUsage;
};

// Leaving out the path has to mean no user file even though a user.xml lies in the same folder.
// Reading goes on with the station alone, while a command that saves is refused because it has
// nothing to save to.
TEST_F(HostFilesTest, WithoutAUserFileOnlyTheStationIsReadAndNothingIsSaved) {
    dir.write("station.xml", kStation);
    dir.write("user.xml", userFile("blue"));
    HostFiles reading(dir.file("station.xml"), std::nullopt, kReads);
    reading.load(notice());
    EXPECT_EQ(ZSettings::getStringSetting(L"STATION.Kind", 0), L"station");
    EXPECT_FALSE(ZSettings::existSetting(L"USER.Colour", true))
        << "user.xml beside it is no user file";

    ZSNodeHandle(ZString()).clearNode(true);
    std::map<std::string, std::string> before = dir.contents();
    HostFiles saving(dir.file("station.xml"), std::nullopt, kSaves);
    try {
        saving.load(notice());
        ADD_FAILURE() << "a command that saves went without a user file";
    } catch (const HostError& error) {
        EXPECT_EQ(error.exitStatus(), kExitUsage);
        EXPECT_NE(std::string(error.what()).find("--user FILE"), std::string::npos) << error.what();
    }
    EXPECT_EQ(dir.contents(), before);
    EXPECT_TRUE(notices.empty());
}

// A file that cannot be read is no damaged file: its backup stays unused and nothing is touched.
void makeUserFileTooLarge(const TempDir& dir) {
    // Growing an empty file to 1073741825 bytes, one more than 1 GiB, needs no data to be written.
    // The cast makes the shift happen in a wide unsigned type.
    std::filesystem::resize_file(dir.write("user.xml", ""), (std::uintmax_t(1) << 30) + 1);
}

void makeUserFileUnreadable(const TempDir& dir) {
    // The content is sound, so the missing permission is the sole reason for a refusal.
    std::filesystem::permissions(dir.write("user.xml", userFile("blue")),
                                 std::filesystem::perms::none);
}

void makeUserFileAnInputError(const TempDir& dir) {
    // A process may open its own memory file, but reading at offset 0 fails because nothing is
    // mapped there. That gives an error while reading, not while opening.
    std::filesystem::create_symlink("/proc/self/mem", dir.file("user.xml"));
}

// Runs each case once for reading and once for saving, which makes 24 loads, or 26 when not run as
// root. Each must throw a HostError with the expected status and leave the folder as it was.
TEST_F(HostFilesTest, RefusedFilesAreLeftAsTheyWere) {
    std::vector<Refusal> refusals = {
        {"damaged user file without backup", {{"station.xml", kStation}, {"user.xml", kDamaged}}},
        {"damaged user file and backup",
         {{"station.xml", kStation}, {"user.xml", kDamaged}, {"user.xml.bak", kDamaged}}},
        {"damaged user file with a backup, refused station file",
         {{"station.xml", kDamaged}, {"user.xml", kDamaged}, {"user.xml.bak", userFile("blue")}}},
        {"backup with station settings",
         {{"station.xml", kStation}, {"user.xml", kDamaged}, {"user.xml.bak", kStation}}},
        {"user file with station settings", {{"station.xml", kStation}, {"user.xml", kStation}}},
        {"station file that is a copy of the user file",
         {{"station.xml", userFile("blue")}, {"user.xml", userFile("blue")}}},
        {"station file that changes a user setting",
         {{"station.xml", userFile("red")}, {"user.xml", userFile("blue")}}},
        {"station file with another top-level node",
         {{"station.xml", "<settings><node name=\"HOST\"/></settings>"},
          {"user.xml", userFile("blue")}}},
        {"missing station file", {{"user.xml", userFile("blue")}}},
        {"missing user file with a backup",
         {{"station.xml", kStation}, {"user.xml.bak", userFile("blue")}}},
        {"user file larger than 1 GiB with a backup",
         {{"station.xml", kStation}, {"user.xml.bak", userFile("blue")}},
         makeUserFileTooLarge},
        {"user file that gives an input error, with a backup",
         {{"station.xml", kStation}, {"user.xml.bak", userFile("blue")}},
         makeUserFileAnInputError,
         kExitFailed},
    };
    // Root reads any file.
    if (geteuid() != 0)
        refusals.push_back({"user file without read permission, with a backup",
                            {{"station.xml", kStation}, {"user.xml.bak", userFile("blue")}},
                            makeUserFileUnreadable,
                            kExitFailed});
    for (const Refusal& refusal : refusals) {
        for (FileUse use : {kReads, kSaves}) {
            // A new folder for each use, so that what the reading run might leave behind cannot
            // decide the saving run.
            TempDir fresh;
            for (const auto& [name, content] : refusal.files) fresh.write(name, content);
            if (refusal.prepare) refusal.prepare(fresh);
            // Taken after prepare, since prepare adds or replaces user.xml itself.
            std::map<std::string, std::string> before = fresh.contents();
            HostFiles host(fresh.file("station.xml"), fresh.file("user.xml"), use);
            ZSNodeHandle(ZString()).clearNode(true);
            try {
                host.load(notice());
                ADD_FAILURE() << refusal.name << " was loaded";
            } catch (const HostError& error) {
                EXPECT_EQ(error.exitStatus(), use.savesUserFile ? refusal.savingExit : kExitUsage)
                    << refusal.name << ": " << error.what();
            }
            std::map<std::string, std::string> after = fresh.contents();
            // A load for saving may leave its lock file, which is no settings file and is left out
            // of the comparison. Erasing a name that is not there does nothing, so the line serves
            // reading too.
            after.erase("user.xml.lock");
            EXPECT_EQ(after, before) << refusal.name;
        }
    }
    // A refusal reaches the caller as an exception and must not be announced as a notice as well.
    EXPECT_TRUE(notices.empty());
}

// Reads each sample into the store, writes it out and expects the same bytes. A sample edited by
// hand must therefore keep the store's own layout and order, or this test fails.
TEST(SampleFilesTest, SamplesAreInTheFormTheStoreSaves) {
    const std::string samples = NKHOST_SAMPLE_DIR;
    TempDir dir;
    for (const char* name : {"station.xml", "user.xml", "broken/station.xml", "broken/user.xml"}) {
        // Without the fixture the test clears the store itself. Otherwise the nodes of the sample
        // before would be written into the next saved.xml.
        ZSNodeHandle(ZString()).clearNode(true);
        std::string file = samples + "/" + name;
        ZSettings::readSettings(ZString::fromUtf8(file), ZSettings::createMissing, ZString());
        std::string saved = dir.file("saved.xml");
        ZSettings::writeSettings(ZString::fromUtf8(saved), ZString());
        EXPECT_EQ(TempDir::read(saved), TempDir::read(file)) << name;
    }
    ZSNodeHandle(ZString()).clearNode(true);
}

}  // namespace
