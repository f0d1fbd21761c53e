// Reading a whole file into memory in one pass, whatever kind of file it is.
#include "FileBytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

namespace file_bytes {

namespace {

constexpr std::size_t kFirstPiece = std::size_t(1) << 16;

Outcome failed(Failure failure, int error = 0) {
    return Outcome{failure, error};
}

// Fills buffer up to size bytes or to the end of the input; -1 on a read error.
ssize_t readFully(int fd, char* buffer, std::size_t size) {
    std::size_t got = 0;
    while (got < size) {
        ssize_t count = ::read(fd, buffer + got, size - got);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) return -1;
        if (count == 0) break;
        got += static_cast<std::size_t>(count);
    }
    return static_cast<ssize_t>(got);
}

// Room for the first read: one byte more than a regular file holds, so that one read also sees
// its end; pieces that grow for input of unknown size.
Outcome firstRoom(int fd, std::size_t& room) {
    struct stat status {};
    room = kFirstPiece;
    if (fstat(fd, &status) != 0) return failed(Failure::cannotRead, errno);
    if (S_ISDIR(status.st_mode)) return failed(Failure::isFolder, EISDIR);
    if (!S_ISREG(status.st_mode)) return {};
    auto size = static_cast<std::size_t>(status.st_size);
    if (size > kMaxSize) return failed(Failure::tooLarge);
    room = size + 1;
    return {};
}

// Reads on to the end of the input after the bytes already there, room more at first.
Outcome readOn(int fd, std::string& bytes, std::size_t room) {
    std::size_t got = bytes.size();
    for (;;) {
        bytes.resize(got + room);
        ssize_t count = readFully(fd, bytes.data() + got, room);
        if (count < 0) return failed(Failure::cannotRead, errno);
        got += static_cast<std::size_t>(count);
        if (got > kMaxSize) return failed(Failure::tooLarge);
        if (static_cast<std::size_t>(count) < room) break;
        room = std::min(2 * room, kMaxSize + 1 - got);
    }
    bytes.resize(got);
    return {};
}

Outcome readInto(int fd, std::string& bytes) {
    std::size_t room = 0;
    if (Outcome first = firstRoom(fd, room); !first) return first;
    return readOn(fd, bytes, room);
}

// A regular file that grew past its size while it was read goes on into bytes.
Outcome placeOrReadInto(int fd, const Place& place, std::string& bytes, std::size_t& placed) {
    struct stat status {};
    if (fstat(fd, &status) != 0) return failed(Failure::cannotRead, errno);
    if (!S_ISREG(status.st_mode)) return readInto(fd, bytes);
    auto size = static_cast<std::size_t>(status.st_size);
    if (size > kMaxSize) return failed(Failure::tooLarge);
    char* room = place(size + 1);
    if (!room) return failed(Failure::outOfMemory);
    ssize_t count = readFully(fd, room, size + 1);
    if (count < 0) return failed(Failure::cannotRead, errno);
    auto got = static_cast<std::size_t>(count);
    if (got <= size) {
        placed = got;
        return {};
    }
    if (got > kMaxSize) return failed(Failure::tooLarge);
    bytes.assign(room, got);
    return readOn(fd, bytes, std::min(2 * got, kMaxSize + 1 - got));
}

}  // namespace

Outcome readDescriptor(int fd, std::string& bytes) {
    bytes.clear();
    try {
        Outcome outcome = readInto(fd, bytes);
        if (!outcome) std::string().swap(bytes);
        return outcome;
    } catch (const std::bad_alloc&) {
        std::string().swap(bytes);
        return failed(Failure::outOfMemory);
    }
}

Outcome read(const std::string& fileName, std::string& bytes) {
    int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return failed(Failure::cannotOpen, errno);
    Outcome outcome = readDescriptor(fd, bytes);
    ::close(fd);
    return outcome;
}

Outcome readPlaced(const std::string& fileName, const Place& place, std::string& bytes,
                   std::size_t& placed) {
    bytes.clear();
    placed = kNotPlaced;
    int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return failed(Failure::cannotOpen, errno);
    Outcome outcome;
    try {
        outcome = placeOrReadInto(fd, place, bytes, placed);
    } catch (const std::bad_alloc&) {
        outcome = failed(Failure::outOfMemory);
    }
    ::close(fd);
    if (!outcome) {
        std::string().swap(bytes);
        placed = kNotPlaced;
    }
    return outcome;
}

std::string describe(const Outcome& outcome) {
    switch (outcome.failure) {
        case Failure::none:
            return "read";
        case Failure::cannotOpen:
        case Failure::cannotRead:
            return std::strerror(outcome.error);
        case Failure::isFolder:
            return "a folder, not a file";
        case Failure::tooLarge:
            return "larger than 1 GiB, the most a settings file may hold";
        case Failure::outOfMemory:
            return "out of memory";
    }
    return {};
}

}  // namespace file_bytes
