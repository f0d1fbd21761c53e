// The one way files are replaced, against each shape a file name can have on disk.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>

#include "AtomicFile.h"
#include "FileSaveError.h"
#include "TempDir.h"

namespace fs = std::filesystem;

namespace {

struct Shape {
    const char* name;
    // Makes the shape in the folder and gives the name to save to.
    std::function<std::string(const TempDir&)> make;
    // The file that holds the new bytes afterwards; empty: the save is refused.
    const char* replaced;
    // What the refusal says after "NAME: cannot save: ".
    const char* refusal = "";
};

std::string plainFile(const TempDir& dir) {
    return dir.write("user.xml", "old");
}

std::string link(const TempDir& dir) {
    dir.write("user.xml", "old");
    fs::create_symlink("user.xml", dir.file("link.xml"));
    return dir.file("link.xml");
}

std::string chainOfLinks(const TempDir& dir) {
    fs::create_directory(dir.path() / "real");
    dir.write("real/user.xml", "old");
    fs::create_symlink("real/user.xml", dir.file("middle.xml"));
    fs::create_symlink("middle.xml", dir.file("link.xml"));
    return dir.file("link.xml");
}

std::string danglingLink(const TempDir& dir) {
    fs::create_symlink("made.xml", dir.file("link.xml"));
    return dir.file("link.xml");
}

std::string readOnlyFile(const TempDir& dir) {
    std::string file = dir.write("user.xml", "old");
    fs::permissions(file, fs::perms(0444));
    return file;
}

std::string readOnlyFolder(const TempDir& dir) {
    fs::create_directory(dir.path() / "sealed");
    std::string file = dir.write("sealed/user.xml", "old");
    fs::permissions(dir.path() / "sealed", fs::perms(0555));
    return file;
}

std::string folderInItsPlace(const TempDir& dir) {
    fs::create_directory(dir.path() / "user.xml");
    return dir.file("user.xml");
}

std::string fifo(const TempDir& dir) {
    std::string file = dir.file("user.xml");
    mkfifo(file.c_str(), 0600);
    return file;
}

std::string linkToAFifo(const TempDir& dir) {
    fifo(dir);
    fs::create_symlink("user.xml", dir.file("link.xml"));
    return dir.file("link.xml");
}

// What a folder holds: each entry with its kind, a file with its bytes, a link with its target.
std::map<std::string, std::string> entriesOf(const fs::path& folder) {
    std::map<std::string, std::string> out;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        std::string name = entry.path().lexically_relative(folder).string();
        if (entry.is_symlink())
            out[name] = "-> " + fs::read_symlink(entry.path()).string();
        else if (entry.is_regular_file())
            out[name] = TempDir::read(entry.path().string());
        else
            out[name] = entry.is_directory() ? "(folder)" : "(other)";
    }
    return out;
}

TEST(AtomicFile, EachShapeOfAFileIsReplacedOrRefusedWithNothingChanged) {
    const std::vector<Shape> shapes = {
        {"plain file", plainFile, "user.xml"},
        {"link", link, "user.xml"},
        {"chain of links", chainOfLinks, "real/user.xml"},
        {"dangling link", danglingLink, "made.xml"},
        {"read-only file", readOnlyFile, "", "the file is read-only"},
        {"read-only folder", readOnlyFolder, "", "is read-only"},
        {"folder in its place", folderInItsPlace, "", "not a regular file"},
        {"FIFO", fifo, "", "not a regular file"},
        {"link to a FIFO", linkToAFifo, "", "not a regular file"},
    };
    for (const Shape& shape : shapes) {
        TempDir dir;
        std::string name = shape.make(dir);
        std::map<std::string, std::string> before = entriesOf(dir.path());
        std::string refusal;
        try {
            atomic_file::replace(name, "new");
        } catch (const FileSaveError& error) {
            refusal = error.what();
        }
        std::map<std::string, std::string> after = entriesOf(dir.path());
        fs::permissions(dir.path(), fs::perms::owner_all, fs::perm_options::add);
        if (*shape.replaced == '\0') {
            EXPECT_EQ(refusal.rfind(name + ": cannot save: ", 0), 0u) << shape.name << refusal;
            EXPECT_NE(refusal.find(shape.refusal), std::string::npos) << shape.name << refusal;
            EXPECT_EQ(after, before) << shape.name;
            continue;
        }
        EXPECT_EQ(refusal, "") << shape.name;
        EXPECT_EQ(after[shape.replaced], "new") << shape.name;
        // Everything else, the links above all, stays as it was.
        after.erase(shape.replaced);
        before.erase(shape.replaced);
        EXPECT_EQ(after, before) << shape.name;
    }
}

TEST(AtomicFile, AGivenModeIsTheFilesModeNewOrReplaced) {
    TempDir dir;
    std::string fresh = dir.file("fresh.xml");
    atomic_file::replace(fresh, "new", {0600});
    EXPECT_EQ(fs::status(fresh).permissions(), fs::perms(0600));

    std::string existing = dir.write("existing.xml", "old");
    fs::permissions(existing, fs::perms(0644));
    atomic_file::replace(existing, "new", {0640});
    EXPECT_EQ(fs::status(existing).permissions(), fs::perms(0640));
    atomic_file::replace(existing, "newer");
    EXPECT_EQ(fs::status(existing).permissions(), fs::perms(0640)) << "kept when none is given";
}

TEST(AtomicFile, ACheckThatWillRefuseChangesNothing) {
    TempDir dir;
    std::string file = readOnlyFile(dir);
    EXPECT_THROW(atomic_file::checkReplaceable(file), FileSaveError);
    EXPECT_NO_THROW(atomic_file::checkReplaceable(dir.file("missing.xml")));
    EXPECT_EQ(entriesOf(dir.path()), (std::map<std::string, std::string>{{"user.xml", "old"}}));
}

}  // namespace
