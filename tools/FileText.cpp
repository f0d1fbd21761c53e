// The host's files read once as bytes and replaced through the one writer, with messages that name
// them.
#include "FileText.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "AtomicFile.h"
#include "ByteHash.h"
#include "FileBytes.h"
#include "FileSaveError.h"
#include "HostError.h"
#include "Printable.h"
#include "ZString.h"

namespace file_text {

namespace {

// Reads go through file_bytes and writes through atomic_file, and this layer turns their failures
// into HostError messages that say what the file is for. A failed read becomes an input error,
// while a failed save carries kExitFailed. The name "-" means standard input to read and shown;
// exists, openToRead and the two replacing functions pass it on as an ordinary path.
HostError saveError(const std::string& what, const FileSaveError& error) {
    return HostError(kExitFailed,
                     "cannot save the " + what + ": " + printableFileName(error.what()));
}

HostError readError(const std::string& path, const std::string& what,
                    const file_bytes::Outcome& outcome) {
    if (outcome.failure == file_bytes::Failure::isFolder)
        return inputError("the " + what + " " + shown(path) + " is a folder, not a file");
    return inputError("cannot read the " + what + " " + shown(path) + ": " +
                      file_bytes::describe(outcome));
}

}  // namespace

bool exists(const std::string& path) {
    struct stat status {};
    // stat follows symbolic links, so a link whose target is gone counts as not existing.
    return ::stat(path.c_str(), &status) == 0;
}

bool isStandardInput(const std::string& path) {
    return path == "-";
}

std::string shown(const std::string& path) {
    if (isStandardInput(path)) return "standard input";
    return printableFileName(path);
}

int openToRead(const std::string& path, const std::string& what) {
    struct stat status {};
    // Opening a folder with O_RDONLY succeeds and only a later read would fail, so folders are
    // refused here. A failing stat is not reported: open then fails too and errno gives the
    // reason.
    if (::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode))
        throw inputError("the " + what + " " + shown(path) + " is a folder, not a file");
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw inputError("cannot read the " + what + " " + shown(path) + ": " +
                         std::strerror(errno));
    return fd;
}

std::string read(const std::string& path, const std::string& what) {
    std::string bytes;
    file_bytes::Outcome outcome = isStandardInput(path)
                                      ? file_bytes::readDescriptor(STDIN_FILENO, bytes)
                                      : file_bytes::read(path, bytes);
    if (!outcome) throw readError(path, what, outcome);
    return bytes;
}

std::string fingerprint(const std::string& bytes) {
    // Room for the longest result: 20 digits of size, the dash, 16 hexadecimal digits and the
    // final null make 38. Five bytes with the hash 0x1f give "5-000000000000001f".
    char text[40];
    std::snprintf(text, sizeof text, "%zu-%016llx", bytes.size(),
                  static_cast<unsigned long long>(byte_hash::of(bytes)));
    return text;
}

void checkReplaceable(const std::string& path, const std::string& what) {
    try {
        atomic_file::checkReplaceable(path);
    } catch (const FileSaveError& error) {
        throw saveError(what, error);
    }
}

std::string replace(const std::string& path, const std::string& bytes, const std::string& what,
                    std::optional<mode_t> mode) {
    try {
        return shown(atomic_file::replace(path, bytes, {mode}));
    } catch (const FileSaveError& error) {
        throw saveError(what, error);
    }
}

}  // namespace file_text
