// The host's settings files: loading, the backup kept when saving, and a damaged user file.
#include <gtest/gtest.h>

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

std::string userFile(const char* colour) {
    return std::string(
               "<settings><node name=\"USER\"><setting name=\"Colour\" type=\"DS_STRING\">"
               "<value>") +
           colour + "</value></setting></node></settings>";
}

const char kDamaged[] = "<settings><node name=\"USER\"><setting name=\"Col";

std::string colour() {
    return ZSettings::getStringSetting(L"USER.Colour", 0).toUtf8();
}

class HostFilesTest : public ::testing::Test {
  protected:
    void SetUp() override { ZSNodeHandle(ZString()).clearNode(true); }
    void TearDown() override { ZSNodeHandle(ZString()).clearNode(true); }

    std::map<std::string, std::string> files() const {
        std::map<std::string, std::string> out;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
            out[entry.path().filename().string()] = TempDir::read(entry.path().string());
        return out;
    }

    HostFiles hostFiles() const { return HostFiles(dir.file("station.xml"), dir.file("user.xml")); }

    void load(HostFiles& host) {
        host.load([this](const std::string& sentence) { notices.push_back(sentence); });
    }

    TempDir dir;
    std::vector<std::string> notices;
};

TEST_F(HostFilesTest, SavingKeepsTheUserFileAsItWasLoadedAsTheBackup) {
    dir.write("station.xml", kStation);
    std::string loaded = dir.write("user.xml", userFile("blue"));
    HostFiles host = hostFiles();
    load(host);

    ZSettings::setStringSetting(L"USER.Colour", L"green", 0);
    host.saveUser();
    EXPECT_EQ(TempDir::read(HostFiles::backupFile(loaded)), userFile("blue"));
    std::string saved = TempDir::read(loaded);
    EXPECT_NE(saved.find("green"), std::string::npos);
    EXPECT_EQ(saved.find("STATION"), std::string::npos) << "the station settings stay out";

    ZSettings::setStringSetting(L"USER.Colour", L"red", 0);
    host.saveUser();
    EXPECT_EQ(TempDir::read(HostFiles::backupFile(loaded)), saved);
    EXPECT_EQ(TempDir::read(dir.file("station.xml")), kStation);
    EXPECT_TRUE(notices.empty());
}

TEST_F(HostFilesTest, DamagedUserFileIsSetAsideUnderANewNameAndTheBackupLoaded) {
    dir.write("station.xml", kStation);
    dir.write("user.xml", kDamaged);
    dir.write("user.xml.bak", userFile("blue"));
    dir.write("user.xml.damaged", "an earlier damaged file");
    HostFiles host = hostFiles();
    load(host);

    EXPECT_EQ(colour(), "blue");
    std::map<std::string, std::string> after = files();
    EXPECT_EQ(after["user.xml"], userFile("blue"));
    EXPECT_EQ(after["user.xml.damaged"], "an earlier damaged file");
    EXPECT_EQ(after["user.xml.damaged-2"], kDamaged);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_NE(notices[0].find("user.xml.damaged-2"), std::string::npos) << notices[0];
    EXPECT_NE(notices[0].find("user.xml.bak"), std::string::npos) << notices[0];

    // The next save keeps the loaded backup, not the damaged file, as the backup.
    ZSettings::setStringSetting(L"USER.Colour", L"green", 0);
    host.saveUser();
    EXPECT_EQ(TempDir::read(dir.file("user.xml.bak")), userFile("blue"));
}

struct Refusal {
    const char* name;
    std::map<std::string, std::string> files;
};

TEST_F(HostFilesTest, RefusedFilesAreLeftAsTheyWere) {
    const std::vector<Refusal> refusals = {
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
    };
    for (const Refusal& refusal : refusals) {
        TempDir fresh;
        for (const auto& [name, content] : refusal.files) fresh.write(name, content);
        HostFiles host(fresh.file("station.xml"), fresh.file("user.xml"));
        ZSNodeHandle(ZString()).clearNode(true);
        try {
            host.load([this](const std::string& sentence) { notices.push_back(sentence); });
            ADD_FAILURE() << refusal.name << " was loaded";
        } catch (const HostError& error) {
            EXPECT_EQ(error.exitStatus(), kExitUsage) << refusal.name;
        }
        std::map<std::string, std::string> after;
        for (const auto& entry : std::filesystem::directory_iterator(fresh.path()))
            after[entry.path().filename().string()] = TempDir::read(entry.path().string());
        EXPECT_EQ(after, refusal.files) << refusal.name;
    }
    EXPECT_TRUE(notices.empty());
}

TEST(SampleFilesTest, SamplesAreInTheFormTheStoreSaves) {
    const std::string samples = NKHOST_SAMPLE_DIR;
    TempDir dir;
    for (const char* name : {"station.xml", "user.xml", "broken/station.xml", "broken/user.xml"}) {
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
