// The per-user cache folder of each help file, and storing extracted pages in it.
#include "HelpCache.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "AtomicFile.h"

namespace help_cache {

namespace {

// Relative or unset values are passed over, so the result never depends on the current directory.
// HOME is tried after XDG_CACHE_HOME, then the password database.
std::string cacheHome() {
    const char* xdg = std::getenv("XDG_CACHE_HOME");
    if (xdg && xdg[0] == '/') return xdg;
    const char* home = std::getenv("HOME");
    if (!home || home[0] != '/') {
        const passwd* user = getpwuid(getuid());
        home = user ? user->pw_dir : nullptr;
    }
    if (!home || home[0] != '/')
        throw std::runtime_error("there is no cache folder for help pages");
    return std::string(home) + "/.cache";
}

// Makes the parents first: for "/home/u/.cache" it tries "/home", "/home/u" and then the whole
// path, where slash is npos. The search starts at 1 so that the leading "/" doesn't give an empty
// name.
void makeFolders(const std::string& path) {
    for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        std::string folder = path.substr(0, slash);
        if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
            throw std::runtime_error("the cache folder " + folder +
                                     " cannot be made: " + std::strerror(errno));
        if (slash == std::string::npos) return;
    }
}

// A folder of ours below the cache: made when missing, refused when it is a link or no folder.
void ownFolder(const std::string& folder) {
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        throw std::runtime_error("the cache folder " + folder +
                                 " cannot be made: " + std::strerror(errno));
    struct stat info {};
    // mkdir reports EEXIST for a link as well, so the kind is checked here. lstat looks at the
    // link itself, where stat would follow it and accept a link to a folder.
    if (lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        throw std::runtime_error("the cache folder " + folder + " is a link or no folder");
}

// The result becomes part of a folder name, so it must be the same in each run. Unsigned overflow
// just wraps.
std::uint64_t fnv1a(const std::string& text) {
    std::uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : text) hash = (hash ^ c) * 1099511628211ull;
    return hash;
}

std::string safeBaseName(const std::string& file) {
    // Without a "/", rfind gives npos and npos + 1 is 0, so the whole name is kept.
    std::string base = file.substr(file.rfind('/') + 1);
    for (char& c : base)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-') c = '_';
    return base.substr(0, 64);
}

}  // namespace

std::string folderFor(const std::string& helpFile) {
    char* real = realpath(helpFile.c_str(), nullptr);
    if (!real) throw std::runtime_error(helpFile + ": cannot read: " + std::strerror(errno));
    std::string identity = real;
    std::free(real);
    struct stat info {};
    if (stat(identity.c_str(), &info) != 0)
        throw std::runtime_error(helpFile + ": cannot read: " + std::strerror(errno));
    // Nanoseconds tell apart two changes within one second that leave the size as it was.
    identity += ":" + std::to_string(info.st_size) + ":" + std::to_string(info.st_mtim.tv_sec) +
                "." + std::to_string(info.st_mtim.tv_nsec);
    std::string home = cacheHome();
    makeFolders(home);
    // Sixteen hex digits and the NUL.
    char hash[17];
    std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(fnv1a(identity)));
    std::string folder = home;
    // Goes down one level at a time, so each parent has been checked before anything is made
    // inside it.
    for (const std::string& part :
         {std::string("nktools"), std::string("help"), safeBaseName(helpFile) + "-" + hash}) {
        folder += "/" + part;
        ownFolder(folder);
    }
    return folder;
}

std::string store(const std::string& folder, const std::string& name, const std::string& bytes) {
    std::string path = folder;
    // For "/a/b.htm", at = 1 gives "a", which is made as a folder; at = 3 gives "b.htm", where
    // slash equals the size, so it is left for the file.
    for (std::size_t at = 1; at < name.size();) {
        std::size_t slash = std::min(name.find('/', at), name.size());
        std::string part = name.substr(at, slash - at);
        if (part.empty() || part == "." || part == "..")
            throw std::runtime_error("the name \"" + name + "\" leads outside the cache");
        path += "/" + part;
        at = slash + 1;
        if (slash < name.size()) ownFolder(path);
    }
    struct stat info {};
    // A missing file passes, since lstat fails. A name ending in "/" leaves path at a folder and
    // is refused here.
    if (lstat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode))
        throw std::runtime_error("the cached page " + path + " is a link or no file");
    atomic_file::replace(path, bytes);
    return path;
}

}  // namespace help_cache
