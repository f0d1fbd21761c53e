// Saving a settings file so that a crash or a power loss at any moment leaves the old file or the
// new one, complete. A save writes a temporary file "NAME.tmp-PID-XXXXXX" beside the file, holds
// a lock on it until it is renamed over the file, and removes what saves of the same file that
// have ended left behind.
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

#include "SettingsFile.h"
#include "ZBaseException.h"

namespace settings_file {

namespace {

constexpr char kTemporaryTag[] = ".tmp-";
constexpr std::size_t kRandomLength = 6;
// As the system's own limit on following links.
constexpr int kMaxLinks = 40;

[[noreturn]] void refuse(const std::string& fileName, const std::string& reason) {
    throw ZBaseException(ZString::fromFileName(fileName).withEscapedBytes() + L": cannot save: " +
                         ZString::fromUtf8(reason));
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

// The file that saving to path replaces: links are followed, also to a file not yet there.
std::string linkTarget(const std::string& fileName) {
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

// A file that is there must be one the user may write: a save never replaces a read-only file,
// not even where the file system would let it (as root).
void checkReplaceable(const std::string& fileName, const std::string& target,
                      const struct stat& existing) {
    if (!S_ISREG(existing.st_mode)) refuse(fileName, "not a regular file");
    if ((existing.st_mode & 0222) == 0) refuse(fileName, "the file is read-only");
    if (faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) == 0) return;
    if (errno == EACCES) refuse(fileName, "no permission to write the file");
    refuseWithError(fileName, "cannot write the file", errno);
}

bool isAlive(pid_t pid) {
    return kill(pid, 0) == 0 || errno == EPERM;
}

// The process that wrote a temporary file of base, 0 when name is not one.
pid_t writerOf(const std::string& name, const std::string& base) {
    std::string prefix = base + kTemporaryTag;
    if (name.compare(0, prefix.size(), prefix) != 0) return 0;
    std::size_t digits = name.find('-', prefix.size());
    if (digits == std::string::npos || digits == prefix.size() ||
        name.size() != digits + 1 + kRandomLength)
        return 0;
    long long pid = 0;
    for (std::size_t i = prefix.size(); i < digits; ++i) {
        if (name[i] < '0' || name[i] > '9' || pid > 1 << 30) return 0;
        pid = pid * 10 + (name[i] - '0');
    }
    for (std::size_t i = digits + 1; i < name.size(); ++i)
        if (!std::isalnum(static_cast<unsigned char>(name[i]))) return 0;
    return static_cast<pid_t>(pid);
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

// Removes what saves of base that have ended left in directory. A writer that is alive keeps
// its file; so does one holding its lock (it may live in another pid namespace).
void removeLeftovers(const std::string& directory, const std::string& base) {
    DIR* entries = opendir(directory.c_str());
    if (!entries) return;
    while (const dirent* entry = readdir(entries)) {
        pid_t writer = writerOf(entry->d_name, base);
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

// A temporary file being written, removed again unless it was renamed into place. Its lock
// tells other saves that it is not abandoned.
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

    void keepMode(const struct stat& existing) {
        if (fchmod(m_fd, existing.st_mode & 07777) != 0) fail("cannot set the mode");
    }

    void write(const std::string& text) {
        const char* data = text.data();
        std::size_t left = text.size();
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

    // Closing releases the lock, and is the last chance to hear of a failed write.
    void close() {
        int fd = m_fd;
        m_fd = -1;
        if (::close(fd) != 0) fail("cannot close");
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

// Makes the rename itself durable. A file system that cannot flush a directory says EINVAL.
void flushDirectory(const std::string& fileName, const std::string& directory) {
    int fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) refuseWithError(fileName, "saved, but cannot open the directory", errno);
    int error = fsync(fd) == 0 ? 0 : errno;
    close(fd);
    if (error != 0 && error != EINVAL)
        refuseWithError(fileName, "saved, but cannot flush the directory", error);
}

}  // namespace

void saveAtomically(const std::string& fileName, const std::string& text) {
    std::string target = linkTarget(fileName);
    struct stat existing {};
    bool exists = stat(target.c_str(), &existing) == 0;
    if (!exists && errno != ENOENT) refuseWithError(fileName, "cannot examine the file", errno);
    if (exists) checkReplaceable(fileName, target, existing);
    std::string directory = directoryOf(target);
    removeLeftovers(directory, baseNameOf(target));

    TemporaryFile temporary(fileName, target);
    if (exists) temporary.keepMode(existing);
    temporary.write(text);
    temporary.renameTo(target);
    flushDirectory(fileName, directory);
    temporary.close();
}

}  // namespace settings_file
