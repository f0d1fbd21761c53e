// Replacing a file so that a crash or a power loss at any moment leaves the old file or the new
// one, complete. A save holds a lock on its temporary file until it is renamed over the file, so
// that other saves can tell a live temporary file from one that an ended save left behind.
#include "AtomicFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

#include "FileSaveError.h"

FileSaveError::FileSaveError(const std::string& sentence) : std::runtime_error(sentence) {}
FileSaveError::~FileSaveError() = default;

namespace atomic_file {

namespace {

constexpr char kTemporaryTag[] = ".tmp-";
constexpr std::size_t kRandomLength = 6;
// As the system's own limit on following links.
constexpr int kMaxLinks = 40;

// Sentences hold the name's bytes as they are: callers escape them for display.
[[noreturn]] void refuse(const std::string& fileName, const std::string& reason) {
    throw FileSaveError(fileName + ": cannot save: " + reason);
}

[[noreturn]] void refuseWithError(const std::string& fileName, const std::string& step, int error) {
    refuse(fileName, step + ": " + std::strerror(error));
}

std::string directoryOf(const std::string& path) {
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string baseNameOf(const std::string& path) {
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string readLink(const std::string& fileName, const std::string& link, std::size_t size) {
    std::string target(size + 1, '\0');
    ssize_t length = readlink(link.c_str(), target.data(), target.size());
    if (length < 0) refuseWithError(fileName, "cannot read the link " + link, errno);
    // Empty, or changed since its size was taken.
    if (length == 0 || static_cast<std::size_t>(length) > size)
        refuseWithError(fileName, "cannot read the link " + link, EIO);
    target.resize(static_cast<std::size_t>(length));
    return target;
}

// A file that is there must be one the user may write: a save never replaces a read-only file,
// not even where the file system would let it (as root).
void checkFile(const std::string& fileName, const std::string& target, const struct stat& file) {
    if (!S_ISREG(file.st_mode)) refuse(fileName, "not a regular file");
    if ((file.st_mode & 0222) == 0) refuse(fileName, "the file is read-only");
    if (faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) == 0) return;
    if (errno == EACCES) refuse(fileName, "no permission to write the file");
    refuseWithError(fileName, "cannot write the file", errno);
}

// The temporary file and the rename need a folder the user may write in; one without any write
// permission is refused as a read-only file is.
void checkFolder(const std::string& fileName, const std::string& folder) {
    struct stat status {};
    if (stat(folder.c_str(), &status) != 0)
        refuseWithError(fileName, "cannot examine the folder " + folder, errno);
    if (!S_ISDIR(status.st_mode)) refuse(fileName, folder + " is not a folder");
    if ((status.st_mode & 0222) == 0) refuse(fileName, "the folder " + folder + " is read-only");
    if (faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0) return;
    if (errno == EACCES) refuse(fileName, "no permission to write in the folder " + folder);
    refuseWithError(fileName, "cannot write in the folder " + folder, errno);
}

// Whether target is there, with its status.
bool examine(const std::string& fileName, const std::string& target, struct stat& status) {
    if (stat(target.c_str(), &status) == 0) return true;
    if (errno != ENOENT) refuseWithError(fileName, "cannot examine the file", errno);
    return false;
}

bool isAlive(pid_t pid) {
    return kill(pid, 0) == 0 || errno == EPERM;
}

// The process that wrote a temporary file "TAG-PID-XXXXXX" (the rest of a name after its tag),
// 0 when it is not one.
pid_t writerOf(const std::string& rest) {
    std::size_t dash = rest.find('-');
    if (dash == std::string::npos || dash == 0 || rest.size() != dash + 1 + kRandomLength) return 0;
    long long pid = 0;
    for (std::size_t i = 0; i < dash; ++i) {
        if (rest[i] < '0' || rest[i] > '9' || pid > 1 << 30) return 0;
        pid = pid * 10 + (rest[i] - '0');
    }
    for (std::size_t i = dash + 1; i < rest.size(); ++i)
        if (!std::isalnum(static_cast<unsigned char>(rest[i]))) return 0;
    return static_cast<pid_t>(pid);
}

// The writer of a temporary file of base or of a file named after it ("BASE.bak.tmp-..."), 0
// when name is none of them.
pid_t temporaryWriter(const std::string& name, const std::string& base) {
    if (name.compare(0, base.size(), base) != 0) return 0;
    std::size_t tag = name.rfind(kTemporaryTag);
    if (tag == std::string::npos || tag < base.size()) return 0;
    if (tag > base.size() && name[base.size()] != '.') return 0;
    return writerOf(name.substr(tag + sizeof kTemporaryTag - 1));
}

// A temporary file whose writer has ended and that no one holds locked.
void removeIfAbandoned(int directory, const std::string& name) {
    int fd = openat(directory, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return;
    struct stat status {};
    if (fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0)
        unlinkat(directory, name.c_str(), 0);
    close(fd);
}

// Removes what ended saves left in directory. A writer that is alive keeps its file; so does one
// holding its lock (it may live in another pid namespace).
void removeLeftovers(const std::string& directory, const std::string& base) {
    DIR* entries = opendir(directory.c_str());
    if (!entries) return;
    while (const dirent* entry = readdir(entries)) {
        pid_t writer = temporaryWriter(entry->d_name, base);
        if (writer > 0 && !isAlive(writer)) removeIfAbandoned(dirfd(entries), entry->d_name);
    }
    closedir(entries);
}

std::string randomName() {
    static const char kCharacters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    static std::mt19937_64 generator{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kCharacters - 2);
    std::string name(kRandomLength, ' ');
    for (char& c : name) c = kCharacters[pick(generator)];
    return name;
}

// A temporary file being written, removed again unless it was renamed into place.
class TemporaryFile {
  public:
    TemporaryFile(const std::string& fileName, const std::string& target) : m_fileName(fileName) {
        std::string prefix = directoryOf(target) + "/" + baseNameOf(target) + kTemporaryTag +
                             std::to_string(getpid()) + "-";
        do {
            m_path = prefix + randomName();
            // The mode the umask gives, as for any new file.
            m_fd = open(m_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        } while (m_fd < 0 && errno == EEXIST);
        if (m_fd < 0) refuseWithError(fileName, "cannot create a temporary file", errno);
        if (flock(m_fd, LOCK_EX) == 0) return;
        int error = errno;
        discard();
        refuseWithError(fileName, "cannot lock the temporary file", error);
    }
    ~TemporaryFile() {
        if (m_fd >= 0) discard();
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    void setMode(mode_t mode) {
        if (fchmod(m_fd, mode & 07777) != 0) fail("cannot set the mode");
    }

    void write(std::string_view bytes) {
        const char* data = bytes.data();
        std::size_t left = bytes.size();
        while (left > 0) {
            ssize_t written = ::write(m_fd, data, left);
            if (written < 0 && errno == EINTR) continue;
            if (written < 0) fail("cannot write");
            if (written == 0) fail("cannot write", ENOSPC);
            data += written;
            left -= static_cast<std::size_t>(written);
        }
        if (fsync(m_fd) != 0) fail("cannot flush");
    }

    void renameTo(const std::string& target) {
        if (std::rename(m_path.c_str(), target.c_str()) != 0) fail("cannot rename");
        m_renamed = true;
    }

    // Releases the lock. Nothing of the file is lost by a failed close after fsync.
    void close() {
        ::close(m_fd);
        m_fd = -1;
    }

  private:
    // Removed while still locked, so that no other save takes it for abandoned meanwhile.
    void discard() {
        if (!m_renamed) unlink(m_path.c_str());
        ::close(m_fd);
        m_fd = -1;
    }

    [[noreturn]] void fail(const std::string& step, int error = errno) {
        refuseWithError(m_fileName, step, error);
    }

    std::string m_fileName;
    std::string m_path;
    int m_fd = -1;
    bool m_renamed = false;
};

// Makes the rename itself durable. A file system that cannot flush a folder says EINVAL.
std::string flushFolder(const std::string& fileName, const std::string& folder) {
    int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return fileName +
               ": saved, but cannot open the folder to flush it: " + std::strerror(errno);
    int error = fsync(fd) == 0 ? 0 : errno;
    close(fd);
    if (error == 0 || error == EINVAL) return {};
    return fileName + ": saved, but cannot flush the folder: " + std::strerror(error);
}

}  // namespace

std::string replacedFile(const std::string& fileName) {
    std::string path = fileName;
    for (int links = 0; links < kMaxLinks; ++links) {
        struct stat status {};
        if (lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return path;
        std::string target = readLink(fileName, path, static_cast<std::size_t>(status.st_size));
        path = target.front() == '/' || path.find('/') == std::string::npos
                   ? target
                   : directoryOf(path) + "/" + target;
    }
    refuseWithError(fileName, "cannot follow the links", ELOOP);
}

void checkReplaceable(const std::string& fileName) {
    std::string target = replacedFile(fileName);
    struct stat existing {};
    if (examine(fileName, target, existing)) checkFile(fileName, target, existing);
    checkFolder(fileName, directoryOf(target));
}

std::string replace(const std::string& fileName, std::string_view bytes, const Options& options) {
    std::string target = replacedFile(fileName);
    struct stat existing {};
    bool exists = examine(fileName, target, existing);
    if (exists) checkFile(fileName, target, existing);
    std::string folder = directoryOf(target);
    checkFolder(fileName, folder);
    removeLeftovers(folder, baseNameOf(target));

    TemporaryFile temporary(fileName, target);
    if (options.mode)
        temporary.setMode(*options.mode);
    else if (exists)
        temporary.setMode(existing.st_mode);
    temporary.write(bytes);
    temporary.renameTo(target);
    std::string warning = flushFolder(fileName, folder);
    temporary.close();
    return warning;
}

}  // namespace atomic_file
