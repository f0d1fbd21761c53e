#include "SecretInput.h"

#include <string.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "FileText.h"
#include "HostError.h"

namespace secret_input {

void wipe(std::string& bytes) {
    if (!bytes.empty()) explicit_bzero(bytes.data(), bytes.size());
    bytes.clear();
}

void wipe(ZString& text) {
    if (!text.empty()) explicit_bzero(text.data(), text.size() * sizeof(wchar_t));
    text.clear();
}

}  // namespace secret_input

using secret_input::wipe;

namespace {

// Room reserved up front, so that growing a buffer leaves no copies of a secret behind.
constexpr std::size_t kSecretCapacity = 1 << 16;

void dropFinalLineFeed(std::string& bytes) {
    if (!bytes.empty() && bytes.back() == '\n') bytes.pop_back();
    if (!bytes.empty() && bytes.back() == '\r') bytes.pop_back();
}

// Echo of the terminal on standard input off while it lives.
class EchoOff {
  public:
    EchoOff() : m_active(::tcgetattr(STDIN_FILENO, &m_saved) == 0) {
        if (!m_active) return;
        termios quiet = m_saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        m_active = ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0;
    }
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;
    ~EchoOff() {
        if (m_active) ::tcsetattr(STDIN_FILENO, TCSANOW, &m_saved);
    }

    bool active() const { return m_active; }

  private:
    termios m_saved{};
    bool m_active;
};

// One line from standard input, without its line feed; read byte by byte so that nothing after
// it is taken from the terminal.
void readLine(std::string& line) {
    line.reserve(kSecretCapacity);
    char c = 0;
    for (;;) {
        ssize_t count = ::read(STDIN_FILENO, &c, 1);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0 || c == '\n') return;
        line.push_back(c);
    }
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
        readLine(line);
    }
    std::fputs("\n", stderr);
    if (line.empty()) throw HostError(kExitUsage, "no password was given");
    if (!password.assignUtf8(line)) throw HostError(kExitUsage, "the password is not UTF-8 text");
}

void readPasswordFile(const std::string& passwordFile, Secret& password) {
    std::string bytes = file_text::read(passwordFile, "password file");
    std::string line = bytes.substr(0, bytes.find('\n'));
    wipe(bytes);
    dropFinalLineFeed(line);
    if (line.empty()) throw inputError("the password file " + passwordFile + " is empty");
    if (!password.assignUtf8(line))
        throw inputError("the password file " + passwordFile + " is not UTF-8 text");
}

}  // namespace

Secret::~Secret() {
    wipe(m_text);
}

bool Secret::assignUtf8(std::string& utf8) {
    wipe(m_text);
    m_text = ZString::fromUtf8(utf8);
    // Invalid bytes would have become U+FFFD and so no longer convert back to the same bytes.
    std::string back = m_text.toUtf8();
    bool valid = back == utf8;
    wipe(back);
    wipe(utf8);
    if (!valid) wipe(m_text);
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
