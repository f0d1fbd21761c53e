// Passwords and plain texts from a prompt, a file or standard input, wiped when no longer needed.
#include "SecretInput.h"

#include <signal.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "FileText.h"
#include "HostError.h"
#include "Utf8.h"

namespace secret_input {

// Over the whole capacity: the part beyond the size may have held the secret too.
template <class Text>
void wipeCapacity(Text& text) {
    text.resize(text.capacity());
    if (!text.empty()) explicit_bzero(text.data(), text.size() * sizeof text[0]);
    text.clear();
}

void wipe(std::string& bytes) {
    wipeCapacity(bytes);
}

void wipe(ZString& text) {
    wipeCapacity(text);
}

void makeUndumpable() {
    // Where the system dumps undumpable processes too (suid_dumpable), the core limit still
    // keeps their cores out of files.
    const rlimit noCore{0, 0};
    if (::prctl(PR_SET_DUMPABLE, 0) != 0 || ::setrlimit(RLIMIT_CORE, &noCore) != 0)
        throw HostError(kExitFailed, std::string("cannot keep the secrets out of core dumps: ") +
                                         std::strerror(errno));
}

}  // namespace secret_input

using secret_input::wipe;

namespace {

// Room reserved up front, so that growing a buffer leaves no copies of a secret behind.
constexpr std::size_t kSecretCapacity = 1 << 16;

// Checked on the bytes themselves, so that no converted copy is needed to tell.
bool isUtf8(const std::string& bytes) {
    char32_t cp = 0;
    for (std::size_t at = 0; at < bytes.size();)
        if (!utf8::decode(bytes.data(), bytes.size(), at, cp)) return false;
    return true;
}

void dropFinalLineFeed(std::string& bytes) {
    if (!bytes.empty() && bytes.back() == '\n') bytes.pop_back();
    if (!bytes.empty() && bytes.back() == '\r') bytes.pop_back();
}

// The terminal as it was before echo went off, put back by a signal that ends the program
// while the password is typed.
termios g_terminalBefore{};
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

extern "C" void putTerminalBackAndEnd(int signal) {
    ::tcsetattr(STDIN_FILENO, TCSANOW, &g_terminalBefore);
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

// Echo of the terminal on standard input off while it lives, also should a signal end the
// program meanwhile.
class EchoOff {
  public:
    EchoOff() {
        m_terminal = ::tcgetattr(STDIN_FILENO, &g_terminalBefore) == 0;
        if (!m_terminal) return;
        struct sigaction putBack {};
        putBack.sa_handler = putTerminalBackAndEnd;
        sigemptyset(&putBack.sa_mask);
        for (std::size_t i = 0; i < std::size(kEndingSignals); ++i)
            ::sigaction(kEndingSignals[i], &putBack, &m_previous[i]);
        termios quiet = g_terminalBefore;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        m_active = ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0;
    }
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;
    ~EchoOff() {
        if (!m_terminal) return;
        ::tcsetattr(STDIN_FILENO, TCSANOW, &g_terminalBefore);
        for (std::size_t i = 0; i < std::size(kEndingSignals); ++i)
            ::sigaction(kEndingSignals[i], &m_previous[i], nullptr);
    }

    bool active() const { return m_active; }

  private:
    struct sigaction m_previous[std::size(kEndingSignals)]{};
    bool m_terminal = false;
    bool m_active = false;
};

// One line from fd, without its line feed, of at most kSecretCapacity bytes, into a buffer that
// never grows; read byte by byte so that nothing after it is taken from a terminal. False when
// no line end came within that length.
bool readLine(int fd, std::string& line) {
    line.reserve(kSecretCapacity);
    char c = 0;
    while (line.size() < kSecretCapacity) {
        ssize_t count = ::read(fd, &c, 1);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0 || c == '\n') return true;
        line.push_back(c);
    }
    return false;
}

void promptForPassword(Secret& password) {
    std::string line;
    {
        // Echo goes off before the prompt shows, so nothing typed after it is echoed.
        EchoOff echoOff;
        if (!echoOff.active())
            throw HostError(kExitUsage,
                            "cannot turn off the echo of the terminal for the password");
        std::fputs("Password: ", stderr);
        std::fflush(stderr);
        readLine(STDIN_FILENO, line);
    }
    std::fputs("\n", stderr);
    if (line.empty()) throw HostError(kExitUsage, "no password was given");
    if (!password.assignUtf8(line)) throw HostError(kExitUsage, "the password is not UTF-8 text");
}

// Only the first line is read: the password, with nothing of it left in other buffers.
void readPasswordFile(const std::string& passwordFile, Secret& password) {
    const std::string shown = file_text::shown(passwordFile);
    int fd = file_text::openToRead(passwordFile, "password file");
    std::string line;
    bool ended = readLine(fd, line);
    ::close(fd);
    if (!ended) {
        wipe(line);
        throw inputError("the first line of the password file " + shown + " is longer than " +
                         std::to_string(kSecretCapacity) + " bytes");
    }
    dropFinalLineFeed(line);
    if (line.empty()) throw inputError("the password file " + shown + " is empty");
    if (!password.assignUtf8(line))
        throw inputError("the password file " + shown + " is not UTF-8 text");
}

}  // namespace

Secret::~Secret() {
    wipe(m_text);
}

bool Secret::assignUtf8(std::string& utf8) {
    wipe(m_text);
    bool valid = isUtf8(utf8);
    if (valid) m_text = ZString::fromUtf8(utf8);
    wipe(utf8);
    return valid;
}

namespace secret_input {

void readPassword(const std::string& passwordFile, Secret& password) {
    if (!passwordFile.empty()) return readPasswordFile(passwordFile, password);
    if (!::isatty(STDIN_FILENO))
        throw HostError(kExitUsage,
                        "standard input is not a terminal, so the password must come from "
                        "--password-file FILE");
    promptForPassword(password);
}

void readStandardInput(const char* prompt, Secret& text) {
    if (::isatty(STDIN_FILENO)) std::fprintf(stderr, "%s (end with Ctrl-D):\n", prompt);
    std::string bytes;
    bytes.reserve(kSecretCapacity);
    char buffer[4096];
    ssize_t count = 0;
    while ((count = ::read(STDIN_FILENO, buffer, sizeof buffer)) != 0) {
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) break;
        if (bytes.size() + static_cast<std::size_t>(count) > kSecretCapacity) {
            explicit_bzero(buffer, sizeof buffer);
            wipe(bytes);
            throw HostError(kExitUsage, "standard input holds more than " +
                                            std::to_string(kSecretCapacity) + " bytes");
        }
        bytes.append(buffer, static_cast<std::size_t>(count));
    }
    explicit_bzero(buffer, sizeof buffer);
    if (count < 0) {
        wipe(bytes);
        throw HostError(kExitFailed,
                        std::string("cannot read standard input: ") + std::strerror(errno));
    }
    dropFinalLineFeed(bytes);
    if (!text.assignUtf8(bytes)) throw HostError(kExitUsage, "standard input is not UTF-8 text");
}

}  // namespace secret_input
