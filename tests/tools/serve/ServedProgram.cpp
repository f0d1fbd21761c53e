// Starting nkhost serve for a test and reading the address it prints.
#include "ServedProgram.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>

namespace {

// Forks a child that runs the host program, with its standard output on a pipe and its standard
// error in a temporary file. The constructor blocks until the first line or the end of output
// arrives, then takes the port and token from that line. end() signals and reaps the child,
// errors() reads the file, and the destructor does the ending and removes the file.
std::string firstLine(int fd) {
    std::string line;
    char c;
    while (::read(fd, &c, 1) == 1 && c != '\n') line += c;
    return line;
}

}  // namespace

ServedProgram::ServedProgram(const std::vector<std::string>& arguments,
                             const std::vector<std::string>& environment) {
    char pattern[] = "/tmp/nkserve-err-XXXXXX";
    int errors = ::mkstemp(pattern);
    m_errorFile = pattern;
    int out[2];
    if (errors < 0 || ::pipe(out) != 0) throw std::runtime_error("cannot start nkhost serve");
    std::vector<char*> argv = {const_cast<char*>(NKHOST_PROGRAM)};
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    m_pid = ::fork();
    if (m_pid == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::dup2(errors, STDERR_FILENO);
        ::close(out[0]);
        // putenv keeps the pointer, not a copy; the strings live in the child's own memory until
        // execv replaces it.
        for (const std::string& entry : environment) ::putenv(const_cast<char*>(entry.c_str()));
        ::execv(NKHOST_PROGRAM, argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    ::close(errors);
    m_line = firstLine(out[0]);
    ::close(out[0]);
    std::smatch match;
    // Another line, or the empty one of a child that could not start, leaves port 0 and an empty
    // token.
    if (std::regex_match(m_line, match,
                         std::regex("Serving the configuration at http://127\\.0\\.0\\.1:([0-9]+)/"
                                    "\\?token=([0-9a-f]{64}) \\(Ctrl-C ends\\)"))) {
        m_port = static_cast<unsigned>(std::stoul(match[1]));
        m_token = match[2];
    }
}

int ServedProgram::end(int signal) {
    // Makes the destructor harmless after an explicit end(): kill() with pid -1 would signal every
    // process it may reach.
    if (m_pid <= 0) return -1;
    ::kill(m_pid, signal);
    int status = 0;
    ::waitpid(m_pid, &status, 0);
    m_pid = -1;
    // A child ended by SIGTERM, 15, gives 143.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string ServedProgram::errors() const {
    std::ifstream in(m_errorFile);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

ServedProgram::~ServedProgram() {
    end(SIGTERM);
    ::unlink(m_errorFile.c_str());
}
