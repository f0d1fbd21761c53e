// Opening the browser on the served page through a private file that forwards to it.
#include "Browser.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

// Opens the user's browser by writing a small HTML page that redirects to the served URL and
// handing that page's file name to xdg-open. The constructor does the work: it looks for xdg-open
// on the PATH, writes the page, then spawns the program without waiting for it. The owner calls
// reap() now and then to collect the ended child. The destructor removes the page, so the object
// has to live until the browser has read it.
extern char** environ;

namespace serve {

namespace {

void tell(const std::string& sentence) {
    std::fprintf(stderr, "nkhost: %s.\n", sentence.c_str());
}

// The URL holds only the address and a hexadecimal token, but it goes into HTML as text anyway.
std::string escapedForHtml(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string forwardingPage(const std::string& url) {
    std::string target = escapedForHtml(url);
    return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">"
           "<meta http-equiv=\"refresh\" content=\"0; url=" +
           target +
           "\">"
           "<title>nkhost serve</title></head>\n<body><a href=\"" +
           target + "\">Open the configuration page</a></body></html>\n";
}

bool writeAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
        // A write may take fewer bytes than asked, so the loop goes on from done; a call
        // interrupted by a signal is repeated.
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        done += static_cast<std::size_t>(written);
    }
    return true;
}

// xdg-open as the shell would find it.
bool onPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "/usr/bin:/bin";
    // The bound includes folders.size() so that an empty last entry counts: with "/usr/bin:" the
    // second round starts at 9, the length, and finds an empty folder, which stands for the
    // current one.
    for (std::size_t start = 0; start <= folders.size();) {
        std::size_t end = folders.find(':', start);
        if (end == std::string::npos) end = folders.size();
        std::string folder = folders.substr(start, end - start);
        if (::access(((folder.empty() ? "." : folder) + "/" + program).c_str(), X_OK) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

}  // namespace

Browser::Browser(const std::string& url) {
    if (!onPath("xdg-open")) {
        tell(
            "xdg-open is not installed, so no browser was opened; open the address above yourself");
        return;
    }
    if (writePage(url)) start();
}

bool Browser::writePage(const std::string& url) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime) {
        m_folder = runtime;
    } else {
        std::string pattern = "/tmp/nkhost-serve-XXXXXX";
        if (!::mkdtemp(pattern.data())) {
            tell(std::string("cannot make a private folder for the browser's page: ") +
                 std::strerror(errno));
            return false;
        }
        m_folder = pattern;
        m_ownFolder = true;
    }
    m_page = m_folder + "/nkhost-serve-" + std::to_string(::getpid()) + ".html";
    // O_EXCL makes the open fail when the name already exists, so a file or link put there
    // beforehand is not written through; mode 0600 keeps the token from other users.
    int fd = ::open(m_page.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        tell("cannot write the browser's page " + m_page + ": " + std::strerror(errno));
        // An empty m_page tells the destructor that there is no file of ours to unlink.
        m_page.clear();
        return false;
    }
    bool written = writeAll(fd, forwardingPage(url));
    ::close(fd);
    if (!written) tell("cannot write the browser's page " + m_page);
    return written;
}

void Browser::start() {
    std::string fileUrl = "file://" + m_page;
    std::vector<char*> arguments = {const_cast<char*>("xdg-open"), fileUrl.data(), nullptr};
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // The server blocks SIGINT and SIGTERM for itself and a child inherits the mask, so xdg-open
    // is given an empty one.
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
    int error =
        posix_spawnp(&m_opener, "xdg-open", nullptr, &attributes, arguments.data(), environ);
    posix_spawnattr_destroy(&attributes);
    if (error != 0) {
        m_opener = -1;
        tell(std::string("cannot run xdg-open: ") + std::strerror(error));
    }
}

void Browser::reap() {
    // WNOHANG keeps the server's loop from waiting on xdg-open; once collected, the id is
    // forgotten, since the system may give it to another process.
    if (m_opener > 0 && ::waitpid(m_opener, nullptr, WNOHANG) == m_opener) m_opener = -1;
}

Browser::~Browser() {
    reap();
    if (!m_page.empty()) ::unlink(m_page.c_str());
    // rmdir takes only an empty folder, so the page goes first; a folder from XDG_RUNTIME_DIR is
    // not ours and stays.
    if (m_ownFolder) ::rmdir(m_folder.c_str());
}

}  // namespace serve
