// The exclusive flock on "NAME.lock" that saves of one file take turns on; nested within a
// process.
#include "FileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <utility>

#include "AtomicFile.h"
#include "FileSaveError.h"
#include "NeverDestroyed.h"

namespace {

struct HeldLock {
    int fd;
    unsigned count;
};

// The process's locks by the lock file's identity: flock locks an open file, so a second open
// of the same lock file would wait for the first for ever.
using HeldLocks = std::map<std::pair<dev_t, ino_t>, HeldLock>;

HeldLocks& heldLocks() {
    static NeverDestroyed<HeldLocks> locks;
    return locks.get();
}

[[noreturn]] void refuse(const std::string& fileName, const std::string& lockFile, int error) {
    throw FileSaveError(fileName + ": cannot save: cannot lock " + lockFile + ": " +
                        std::strerror(error));
}

int lockExclusively(int fd) {
    int result = 0;
    do result = flock(fd, LOCK_EX);
    while (result != 0 && errno == EINTR);
    return result;
}

}  // namespace

FileLock::FileLock(const std::string& fileName) {
    std::string lockFile = atomic_file::replacedFile(fileName) + ".lock";
    // flock needs no write access: any user who may save the file may lock it.
    int fd = open(lockFile.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) refuse(fileName, lockFile, errno);
    struct stat status {};
    if (fstat(fd, &status) != 0) {
        int error = errno;
        close(fd);
        refuse(fileName, lockFile, error);
    }
    m_device = status.st_dev;
    m_inode = status.st_ino;
    auto held = heldLocks().find({m_device, m_inode});
    if (held != heldLocks().end()) {
        close(fd);
        ++held->second.count;
        return;
    }
    if (lockExclusively(fd) != 0) {
        int error = errno;
        close(fd);
        refuse(fileName, lockFile, error);
    }
    heldLocks().emplace(std::make_pair(m_device, m_inode), HeldLock{fd, 1});
}

FileLock::~FileLock() {
    auto held = heldLocks().find({m_device, m_inode});
    if (--held->second.count > 0) return;
    close(held->second.fd);
    heldLocks().erase(held);
}
