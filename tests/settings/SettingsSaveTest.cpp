// Saving a settings file: what is left on disk after a save, an interrupted save and a refused one.
// This program stands between the store and the C library's fsync and rename to see the order of
// the steps, so it runs on its own.
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "SettingsTestSupport.h"
#include "ZBaseException.h"

namespace fs = std::filesystem;

namespace {

// Steps of the file system that a save took, in order: "fsync file", "fsync directory", "rename".
std::vector<std::string>* g_steps = nullptr;

template <class Function>
Function* next(const char* name) {
    return reinterpret_cast<Function*>(dlsym(RTLD_NEXT, name));
}

void record(const char* step) {
    if (g_steps) g_steps->push_back(step);
}

}  // namespace

extern "C" int fsync(int fd) {
    static auto* real = next<int(int)>("fsync");
    struct stat status {};
    if (fstat(fd, &status) == 0) record(S_ISDIR(status.st_mode) ? "fsync directory" : "fsync file");
    return real(fd);
}

extern "C" int rename(const char* from, const char* to) {
    static auto* real = next<int(const char*, const char*)>("rename");
    record("rename");
    return real(from, to);
}

namespace {

class SettingsSave : public SettingsTest {
  protected:
    void save(const std::string& file) { ZSettings::writeSettings(ZString::fromUtf8(file), {}); }

    // The message of the exception the save throws, empty when it saves.
    std::string refusal(const std::string& file) {
        try {
            save(file);
        } catch (const ZBaseException& error) {
            return error.what();
        }
        return {};
    }

    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir.path()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    static fs::perms mode(const std::string& file) {
        return fs::symlink_status(file).permissions() & fs::perms::mask;
    }

    // A temporary file of a save by process pid, as it names them.
    std::string temporaryOf(const std::string& file, pid_t pid) const {
        return dir.write(
            fs::path(file).filename().string() + ".tmp-" + std::to_string(pid) + "-Ab3xYz",
            "<settings>");
    }
};

// A child process that does nothing until it is killed.
class Sleeper {
  public:
    Sleeper() : m_pid(fork()) {
        if (m_pid == 0) {
            pause();
            _exit(0);
        }
    }
    ~Sleeper() {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
    }
    pid_t pid() const { return m_pid; }

  private:
    pid_t m_pid;
};

// The pid of a process that has ended.
pid_t endedProcess() {
    pid_t pid = fork();
    if (pid == 0) _exit(0);
    waitpid(pid, nullptr, 0);
    return pid;
}

}  // namespace

TEST_F(SettingsSave, TheDirectoryIsFlushedAfterTheRename) {
    addString(L"USER.s", {L"v"});
    std::vector<std::string> steps;
    g_steps = &steps;
    save(dir.file("user.xml"));
    g_steps = nullptr;
    EXPECT_EQ(steps, (std::vector<std::string>{"fsync file", "rename", "fsync directory"}));
}

TEST_F(SettingsSave, ANewFileTakesTheUmaskAnExistingOneKeepsItsMode) {
    addString(L"USER.s", {L"v"});
    std::string fresh = dir.file("fresh.xml"), kept = dir.file("kept.xml");
    mode_t previous = umask(027);
    save(fresh);
    umask(previous);
    EXPECT_EQ(mode(fresh), fs::perms(0640));

    save(kept);
    for (auto perms : {fs::perms(0600), fs::perms(0664), fs::perms(0751)}) {
        fs::permissions(kept, perms);
        save(kept);
        EXPECT_EQ(mode(kept), perms);
    }
}

TEST_F(SettingsSave, AFileTheUserMayNotWriteIsNotReplaced) {
    addString(L"USER.s", {L"new"});
    std::string file = dir.write("user.xml", "old");
    fs::permissions(file, fs::perms(0444));
    std::string message = refusal(file);
    EXPECT_EQ(message, file + ": cannot save: the file is read-only");
    EXPECT_EQ(TempDir::read(file), "old");
    EXPECT_EQ(entries(), std::vector<std::string>{"user.xml"});

    if (geteuid() != 0) return;
    // Another user's file, writable only by its owner, in a directory open to everyone.
    fs::permissions(file, fs::perms(0644));
    fs::permissions(dir.path(), fs::perms::all);
    pid_t child = fork();
    if (child == 0) {
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
        _exit(refusal(file) == file + ": cannot save: no permission to write the file" ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(TempDir::read(file), "old");
}

TEST_F(SettingsSave, SavingThroughALinkReplacesItsTarget) {
    addString(L"USER.s", {L"new"});
    fs::create_directory(dir.path() / "real");
    std::string target = dir.write("real/user.xml", "old");
    std::string link = dir.file("link.xml"), chain = dir.file("chain.xml");
    fs::create_symlink("real/user.xml", link);
    fs::create_symlink("link.xml", chain);
    save(chain);
    EXPECT_TRUE(fs::is_symlink(link) && fs::is_symlink(chain));
    EXPECT_EQ(fs::read_symlink(link), "real/user.xml");
    EXPECT_NE(TempDir::read(target).find("new"), std::string::npos);

    std::string dangling = dir.file("dangling.xml");
    fs::create_symlink("real/made.xml", dangling);
    save(dangling);
    EXPECT_TRUE(fs::is_symlink(dangling));
    EXPECT_EQ(TempDir::read(dir.file("real/made.xml")), TempDir::read(target));
}

TEST_F(SettingsSave, LeftoversOfEndedSavesGoThoseOfLiveOnesStay) {
    addString(L"USER.s", {L"v"});
    std::string file = dir.file("user.xml");
    Sleeper writing;
    std::string live = temporaryOf(file, writing.pid());
    std::string mine = temporaryOf(file, getpid());
    std::string ended = temporaryOf(file, endedProcess());
    // The backup beside the file is saved by the same writer, and its leftovers go too.
    std::string endedBackup = temporaryOf(file + ".bak", endedProcess());
    // An ended save whose lock another process still holds (it may run in another pid namespace).
    std::string locked = temporaryOf(file, endedProcess());
    pid_t holder = fork();
    if (holder == 0) {
        flock(open(locked.c_str(), O_RDONLY), LOCK_EX);
        pause();
        _exit(0);
    }
    int probe = open(locked.c_str(), O_RDONLY);
    for (int i = 0; i < 5000 && flock(probe, LOCK_EX | LOCK_NB) == 0; ++i) {
        flock(probe, LOCK_UN);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    close(probe);
    // Names that only look alike.
    dir.write("user.xml.tmp-notes", "");
    dir.write("user.xml.tmp-12-abc", "");
    dir.write("other.xml.tmp-" + std::to_string(endedProcess()) + "-Ab3xYz", "");
    dir.write("user.xml2.tmp-" + std::to_string(endedProcess()) + "-Ab3xYz", "");

    save(file);
    kill(holder, SIGKILL);
    waitpid(holder, nullptr, 0);

    EXPECT_FALSE(fs::exists(ended));
    EXPECT_FALSE(fs::exists(endedBackup));
    EXPECT_TRUE(fs::exists(live));
    EXPECT_TRUE(fs::exists(mine));
    EXPECT_TRUE(fs::exists(locked));
    EXPECT_TRUE(fs::exists(file + ".lock"));
    EXPECT_EQ(entries().size(), 9u);
}

// Another long-running process with the same file loaded, which changes and saves it while this
// one still holds what it read.
template <typename Change>
void inAnotherProcess(Change change) {
    pid_t child = fork();
    if (child == 0) {
        try {
            change();
        } catch (...) {
            _exit(1);
        }
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST_F(SettingsSave, TwoProcessesSavingDifferentSettingsOfOneFileKeepBoth) {
    std::string file =
        dir.write("user.xml",
                  "<settings><node name=\"USER\"><setting name=\"gone\" type=\"DS_STRING\"><value>x"
                  "</value></setting><setting name=\"kept\" type=\"DS_STRING\"><value>x</value>"
                  "</setting></node></settings>");
    ZSettings::readSettings(ZString::fromUtf8(file), ZSettings::createMissing, ZString());
    inAnotherProcess([&] {
        addString(L"USER.theirs", {L"1"});
        ZSettings::deleteSetting(L"USER.gone");
        ZSettings::writeSettings(ZString::fromUtf8(file), L"USER");
    });
    addString(L"USER.mine", {L"2"});
    ZSettings::setStringSetting(L"USER.kept", L"y", 0);
    ZSettings::writeSettings(ZString::fromUtf8(file), L"USER");

    ZSNodeHandle(ZString()).clearNode(true);
    ZSettings::readSettings(ZString::fromUtf8(file), ZSettings::createMissing, ZString());
    EXPECT_EQ(ZSettings::getStringSetting(L"USER.theirs", 0), L"1");
    EXPECT_EQ(ZSettings::getStringSetting(L"USER.mine", 0), L"2");
    EXPECT_EQ(ZSettings::getStringSetting(L"USER.kept", 0), L"y");
    EXPECT_FALSE(ZSettings::existSetting(L"USER.gone", true)) << "their deletion stays";
}

TEST_F(SettingsSave, SavingOneNodeElsewhereKeepsTheOtherChangesForTheirFile) {
    std::string file = dir.file("user.xml"), part = dir.file("part.xml");
    addString(L"USER.A.a", {L"read"});
    addString(L"USER.B.b", {L"read"});
    save(file);
    inAnotherProcess([&] {
        addString(L"USER.theirs", {L"1"});
        save(file);
    });
    ZSettings::setStringSetting(L"USER.B.b", L"mine", 0);
    ZSettings::writeSettings(ZString::fromUtf8(part), L"USER.A");
    save(file);
    std::string saved = TempDir::read(file);
    EXPECT_NE(saved.find(">mine<"), std::string::npos) << saved;
    EXPECT_NE(saved.find("theirs"), std::string::npos) << saved;
}

TEST_F(SettingsSave, ASettingBothProcessesChangedTakesTheLaterSaveOrIsRefused) {
    for (ZSettings::saveRule rule : {ZSettings::laterSaveWins, ZSettings::refuseConflicts}) {
        reset();
        addString(L"USER.both", {L"read"});
        addString(L"USER.other", {L"read"});
        std::string file = dir.file("user.xml");
        save(file);
        inAnotherProcess([&] {
            ZSettings::setStringSetting(L"USER.both", L"theirs", 0);
            save(file);
        });
        ZSettings::setStringSetting(L"USER.both", L"mine", 0);
        ZSettings::setStringSetting(L"USER.other", L"mine", 0);
        std::string theirs = TempDir::read(file);
        std::string message;
        try {
            ZSettings::writeSettings(ZString::fromUtf8(file), ZString(), rule);
        } catch (const ZBaseException& error) {
            message = error.what();
        }
        if (rule == ZSettings::laterSaveWins) {
            EXPECT_EQ(message, "");
            EXPECT_NE(TempDir::read(file).find(">mine<"), std::string::npos);
            EXPECT_EQ(TempDir::read(file).find(">theirs<"), std::string::npos);
            continue;
        }
        EXPECT_NE(message.find("USER.both\" was changed by another program"), std::string::npos)
            << message;
        EXPECT_EQ(TempDir::read(file), theirs);
        EXPECT_EQ(ZSettings::getStringSetting(L"USER.both", 0), L"mine") << "the store keeps it";
    }
}

// Another program's change that keeps the file's size is noticed at whichever byte it is: each
// change here leaves no valid settings file, which a save that noticed it does not replace. The
// file's 82 bytes reach the hash's blocks, its words and its last bytes.
TEST_F(SettingsSave, AChangeThatKeepsTheSizeIsNoticedAtEveryByte) {
    const std::string original =
        "<settings><setting name=\"s\" type=\"DS_STRING\"><value>v</value></setting></settings>";
    const std::string file = dir.file("user.xml");
    for (std::size_t at = 0; at < original.size(); ++at) {
        reset();
        dir.write("user.xml", original);
        ZSettings::readSettings(ZString::fromUtf8(file), ZSettings::createMissing, ZString());
        std::string changed = original;
        changed[at] = changed[at] == '<' ? '&' : '<';
        dir.write("user.xml", changed);
        addString(L"mine", {L"1"});
        EXPECT_NE(refusal(file).find("not a valid settings file"), std::string::npos) << at;
        EXPECT_EQ(TempDir::read(file), changed) << at;
    }
}

// The descriptors open in this process.
std::size_t openDescriptors() {
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator()));
}

TEST_F(SettingsSave, LoadsAndSavesLeaveNoDescriptorOpenAndTakeDescriptorZero) {
    addString(L"USER.s", {L"v"});
    std::string file = dir.file("user.xml");
    save(file);
    std::size_t before = openDescriptors();
    ZSettings::readSettings(ZString::fromUtf8(file), ZSettings::createMissing, ZString());
    save(file);
    EXPECT_EQ(openDescriptors(), before);

    int input = dup(STDIN_FILENO);
    close(STDIN_FILENO);
    addString(L"USER.s", {L"w"});
    std::string message = refusal(file);
    dup2(input, STDIN_FILENO);
    close(input);
    EXPECT_EQ(message, "") << "a temporary file on descriptor 0 is as good as any";
    EXPECT_NE(TempDir::read(file).find(">w<"), std::string::npos);
}

// With every number of descriptors a save may have, it either saves or fails with the file as it
// was: never a failure once the file is replaced. A folder that cannot be flushed is a warning.
TEST_F(SettingsSave, RunningOutOfDescriptorsNeverReportsAFailureAfterTheFileIsReplaced) {
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "the sanitizers' checks need descriptors of their own";
#endif
    std::string file = dir.file("user.xml");
    addString(L"USER.round", {L"0"});
    save(file);
    int lowestFree = dup(STDIN_FILENO);
    close(lowestFree);
    struct rlimit old {};
    getrlimit(RLIMIT_NOFILE, &old);
    bool warned = false;
    for (int extra = 0; extra < 8; ++extra) {
        std::wstring round = std::to_wstring(extra + 1);
        ZSettings::setStringSetting(L"USER.round", round.c_str(), 0);
        std::string before = TempDir::read(file);
        struct rlimit tight = old;
        tight.rlim_cur = static_cast<rlim_t>(lowestFree + extra);
        setrlimit(RLIMIT_NOFILE, &tight);
        std::string message;
        ZString warning;
        try {
            warning = ZSettings::writeSettings(ZString::fromUtf8(file), ZString());
        } catch (const ZBaseException& error) {
            message = error.what();
        }
        setrlimit(RLIMIT_NOFILE, &old);
        std::string after = TempDir::read(file);
        if (!message.empty()) {
            EXPECT_EQ(after, before) << extra << ": " << message;
            continue;
        }
        EXPECT_NE(after.find(">" + ZString(round).toUtf8() + "<"), std::string::npos) << extra;
        warned = warned || warning.toUtf8().find("saved, but cannot") != std::string::npos;
    }
    EXPECT_TRUE(warned);
}

// Saves from a child process killed at random moments: the file on disk is always the old or
// the new content, complete, and the next save leaves no temporary file behind.
TEST_F(SettingsSave, AKilledSaveLeavesTheOldOrTheNewFile) {
    std::wstring bulk(100, L'x');
    for (int i = 0; i < 300; ++i)
        addString(ZString(L"USER.Bulk.s" + std::to_wstring(i)), {bulk.c_str()});
    // Each round loads the file below this node and empties it again.
    ZSettings::readSettings(ZString::fromUtf8(dir.write("empty.xml", "<settings/>")),
                            ZSettings::createMissing, L"Loaded");
    fs::remove(dir.file("empty.xml"));
    auto stateBytes = [&](const wchar_t* version) {
        addString(L"USER.version", {version});
        std::string reference = dir.file("reference.xml");
        save(reference);
        std::string bytes = TempDir::read(reference);
        fs::remove(reference);
        return bytes;
    };
    const std::string oldBytes = stateBytes(L"old"), newBytes = stateBytes(L"new");
    const std::string file = dir.file("user.xml");

    auto runChild = [&] {
        pid_t pid = fork();
        if (pid == 0) {
            try {
                save(file);
            } catch (...) {
                _exit(1);
            }
            _exit(0);
        }
        return pid;
    };
    auto lifetime = [&] {
        auto start = std::chrono::steady_clock::now();
        waitpid(runChild(), nullptr, 0);
        return std::chrono::steady_clock::now() - start;
    };
    // A typical save's lifetime, where the kill moments start.
    std::array<std::chrono::steady_clock::duration, 3> lifetimes = {lifetime(), lifetime(),
                                                                    lifetime()};
    std::sort(lifetimes.begin(), lifetimes.end());

    std::random_device seeds;
    unsigned seed = seeds();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    // The span of kill moments follows a save's lifetime as the machine's load changes it: a save
    // that ends before its kill shortens the span, a killed one lengthens it, so that about two
    // saves in three are killed, at moments spread over the whole save.
    long long span = std::chrono::duration_cast<std::chrono::microseconds>(lifetimes[1]).count();
    int kills = 0;
    for (int round = 0; round < 3000 && kills < 300; ++round) {
        addString(L"USER.version", {L"old"});
        save(file);
        ASSERT_EQ(entries(),
                  (std::vector<std::string>{"reference.xml.lock", "user.xml", "user.xml.lock"}))
            << "round " << round;
        addString(L"USER.version", {L"new"});

        pid_t child = runChild();
        std::uniform_int_distribution<long long> moment(0, span);
        std::this_thread::sleep_for(std::chrono::microseconds(moment(random)));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        if (WIFSIGNALED(status)) {
            ++kills;
            span += span / 8 + 1;
        } else {
            span -= span / 4;
        }

        std::string bytes = TempDir::read(file);
        ASSERT_TRUE(bytes == oldBytes || bytes == newBytes) << "round " << round;
        ZSettings::readSettings(ZString::fromUtf8(file), ZSettings::createMissing, L"Loaded");
        EXPECT_EQ(ZSettings::getCountOfValues(L"Loaded.USER.version"), 1u);
        ZSNodeHandle(L"Loaded").clearNode(true);
    }
    EXPECT_GE(kills, 300);
}
