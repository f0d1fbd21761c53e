// Whole-file reading: bytes placed in the caller's room are those that the plain read gives.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <string>
#include <thread>

#include "FileBytes.h"
#include "TempDir.h"

namespace {

struct Placed {
    file_bytes::Outcome outcome;
    std::string room;
    std::string bytes;
    std::size_t placed = 0;
    std::size_t asked = 0;

    // What the reader got, wherever it went.
    std::string content() const {
        return placed == file_bytes::kNotPlaced ? bytes : room.substr(0, placed);
    }
};

Placed readPlaced(const std::string& file) {
    Placed out;
    out.outcome = file_bytes::readPlaced(
        file,
        [&out](std::size_t size) {
            out.asked = size;
            out.room.assign(size, '\0');
            return out.room.data();
        },
        out.bytes, out.placed);
    return out;
}

std::string readPlain(const std::string& file) {
    std::string bytes;
    EXPECT_TRUE(file_bytes::read(file, bytes)) << file;
    return bytes;
}

}  // namespace

TEST(FileBytes, ARegularFileGoesIntoTheRoomWithOneByteToSpare) {
    TempDir dir;
    for (const std::string& content :
         {std::string(), std::string("<settings/>"), std::string(300000, 'x')}) {
        std::string file = dir.write("f.xml", content);
        Placed got = readPlaced(file);
        ASSERT_TRUE(got.outcome);
        EXPECT_EQ(got.asked, content.size() + 1);
        EXPECT_EQ(got.placed, content.size());
        EXPECT_TRUE(got.bytes.empty());
        EXPECT_EQ(got.content(), readPlain(file));
    }
}

// A file of /proc reports no size and gives more: it goes on into bytes, as a grown file does.
TEST(FileBytes, AFileLargerThanItsSizeGoesOnIntoBytes) {
    Placed got = readPlaced("/proc/version");
    ASSERT_TRUE(got.outcome);
    EXPECT_EQ(got.asked, 1u);
    EXPECT_EQ(got.placed, file_bytes::kNotPlaced);
    EXPECT_FALSE(got.bytes.empty());
    EXPECT_EQ(got.content(), readPlain("/proc/version"));
}

TEST(FileBytes, AFifoIsReadToItsEndIntoBytes) {
    TempDir dir;
    std::string fifo = dir.file("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string content(200000, 'y');
    std::thread writer([&] { std::ofstream(fifo) << content; });
    Placed got = readPlaced(fifo);
    writer.join();
    ASSERT_TRUE(got.outcome);
    EXPECT_EQ(got.asked, 0u);
    EXPECT_EQ(got.placed, file_bytes::kNotPlaced);
    EXPECT_EQ(got.bytes, content);
}

TEST(FileBytes, NoRoomIsOutOfMemoryAndAMissingFileCannotBeOpened) {
    TempDir dir;
    std::string bytes = "left over";
    std::size_t placed = 0;
    file_bytes::Outcome outcome = file_bytes::readPlaced(
        dir.write("f.xml", "<settings/>"), [](std::size_t) -> char* { return nullptr; }, bytes,
        placed);
    EXPECT_EQ(outcome.failure, file_bytes::Failure::outOfMemory);
    EXPECT_TRUE(bytes.empty());
    EXPECT_EQ(placed, file_bytes::kNotPlaced);
    outcome = file_bytes::readPlaced(
        dir.file("missing.xml"), [](std::size_t) -> char* { return nullptr; }, bytes, placed);
    EXPECT_EQ(outcome.failure, file_bytes::Failure::cannotOpen);
}
