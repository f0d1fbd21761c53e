#include "FileText.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "HostError.h"
#include "ZString.h"

namespace file_text {

namespace {

HostError writeError(const std::string& path, int error) {
    return HostError(kExitFailed, "cannot write " + shown(path) + ": " + std::strerror(error));
}

// The file that a write to path replaces: the target of a symbolic link, else path itself.
std::filesystem::path replacedFile(const std::string& path) {
    std::error_code error;
    if (!std::filesystem::is_symlink(path, error)) return path;
    std::filesystem::path target = std::filesystem::read_symlink(path, error);
    return target.is_absolute() ? target : std::filesystem::path(path).parent_path() / target;
}

mode_t modeFor(const std::filesystem::path& file) {
    struct stat status {};
    if (::stat(file.c_str(), &status) == 0) return status.st_mode & 07777;
    mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

bool writeAll(int fd, const std::string& text) {
    const char* data = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        ssize_t written = ::write(fd, data, left);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    return true;
}

void syncDirectory(const std::filesystem::path& directory) {
    int fd = ::open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

std::string shown(const std::string& path) {
    return ZString::fromFileName(path).withEscapedBytes().toUtf8();
}

bool exists(const std::string& path) {
    std::error_code error;
    return std::filesystem::exists(path, error);
}

int openToRead(const std::string& path, const std::string& what) {
    std::error_code error;
    if (std::filesystem::is_directory(path, error))
        throw inputError("the " + what + " " + shown(path) + " is a folder, not a file");
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw inputError("cannot read the " + what + " " + shown(path) + ": " +
                         std::strerror(errno));
    return fd;
}

std::string read(const std::string& path, const std::string& what) {
    int fd = openToRead(path, what);
    std::string bytes;
    char buffer[1 << 14];
    ssize_t count = 0;
    while ((count = ::read(fd, buffer, sizeof buffer)) != 0) {
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) break;
        bytes.append(buffer, static_cast<std::size_t>(count));
    }
    int readError = count < 0 ? errno : 0;
    ::close(fd);
    if (readError)
        throw inputError("cannot read the " + what + " " + shown(path) + ": " +
                         std::strerror(readError));
    return bytes;
}

void writeAtomically(const std::string& path, const std::string& text) {
    std::filesystem::path target = replacedFile(path);
    // Renaming would replace a file that the user may not write; refuse as writing would.
    if (::access(target.c_str(), F_OK) == 0 && ::access(target.c_str(), W_OK) != 0)
        throw writeError(path, errno);
    std::string temporary = target.string() + ".tmp-XXXXXX";
    int fd = ::mkstemp(temporary.data());
    if (fd < 0) throw writeError(path, errno);
    bool written = ::fchmod(fd, modeFor(target)) == 0 && writeAll(fd, text) && ::fsync(fd) == 0;
    int error = written ? 0 : errno;
    if (::close(fd) != 0 && written) {
        written = false;
        error = errno;
    }
    if (written && ::rename(temporary.c_str(), target.c_str()) != 0) {
        written = false;
        error = errno;
    }
    if (!written) {
        ::unlink(temporary.c_str());
        throw writeError(path, error);
    }
    syncDirectory(target.parent_path());
}

}  // namespace file_text
