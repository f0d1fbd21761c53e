// Running the host program with its input from a pipe or a terminal, and collecting its output.
#include "ProgramRun.h"

#include <grp.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace {

// The pointers refer into the caller's strings and one static copy of the program path, so the
// arguments must outlive the vector. execv finds the end by the null pointer: {"--version"}
// becomes the program, "--version", null.
std::vector<char*> argvOf(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    static std::string program = NKHOST_PROGRAM;
    argv.push_back(program.data());
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    return argv;
}

// Runs only in a forked child, hence _exit: exit would run the test's own exit handlers and flush
// its copied stdio buffers a second time. Through the shell only the first argument counts.
[[noreturn]] void execProgram(const std::vector<std::string>& arguments, bool throughShell) {
    if (throughShell) {
        ::setenv("NKHOST", NKHOST_PROGRAM, 1);
        ::execl("/bin/sh", "sh", "-c", arguments.front().c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    std::vector<char*> argv = argvOf(arguments);
    ::execv(argv[0], argv.data());
    ::_exit(127);
}

// Whether the process's arguments, as /proc shows them, begin with the program.
bool startsWithProgram(const std::string& cmdline) {
    std::ifstream in(cmdline, std::ios::binary);
    std::string first;
    // In cmdline a NUL ends each argument, so reading up to the first one yields argv[0], which
    // argvOf set to NKHOST_PROGRAM.
    std::getline(in, first, '\0');
    return first == NKHOST_PROGRAM;
}

void makePipe(int ends[2]) {
    if (::pipe(ends) != 0) throw std::runtime_error("pipe failed");
}

int waitFor(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // Death by a signal is told as a shell tells it: SIGKILL, number 9, gives 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Reads both outputs to their ends, whichever has data, so that neither pipe fills up.
void drain(int out, int err, ProgramResult& result) {
    pollfd fds[2] = {{out, POLLIN, 0}, {err, POLLIN, 0}};
    std::string* sinks[2] = {&result.out, &result.err};
    int open = 2;
    while (open > 0) {
        if (::poll(fds, 2, -1) < 0 && errno == EINTR) continue;
        for (int i = 0; i < 2; ++i) {
            // Once the writer has closed an empty pipe, poll may report POLLHUP without POLLIN. It
            // has to lead to the read too, whose 0 is what ends this output.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char buffer[4096];
            ssize_t count = ::read(fds[i].fd, buffer, sizeof buffer);
            if (count > 0) {
                sinks[i]->append(buffer, static_cast<std::size_t>(count));
            } else if (count == 0 || errno != EINTR) {
                ::close(fds[i].fd);
                // poll skips negative descriptors, so the finished output keeps its place while
                // the other is still read.
                fds[i].fd = -1;
                --open;
            }
        }
    }
}

// Carries on after partial writes, and gives up quietly once the reader is gone, since a program
// may end without taking all its input.
void writeAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        ssize_t count = ::write(fd, text.data() + done, text.size() - done);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) return;
        done += static_cast<std::size_t>(count);
    }
}

}  // namespace

ProgramResult runProgram(const std::vector<std::string>& arguments, const std::string& input) {
    StartedProgram program(arguments);
    return program.finish(input);
}

ProgramResult runShell(const std::string& line, const std::string& input) {
    StartedProgram program({line}, true);
    return program.finish(input);
}

StartedProgram::StartedProgram(const std::vector<std::string>& arguments)
    : StartedProgram(arguments, false) {}

StartedProgram::StartedProgram(const std::vector<std::string>& arguments, bool throughShell) {
    int in[2], out[2], err[2];
    makePipe(in);
    makePipe(out);
    makePipe(err);
    m_pid = ::fork();
    if (m_pid == 0) {
        ::dup2(in[0], STDIN_FILENO);
        ::dup2(out[1], STDOUT_FILENO);
        ::dup2(err[1], STDERR_FILENO);
        // The child must drop its copy of in[1] above all: while it held a write end of its own
        // input, it would never see that input end.
        for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) ::close(fd);
        execProgram(arguments, throughShell);
    }
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    // The parent keeps just its own three ends. Had it kept out[1] or err[1] open, drain would
    // wait for an end that never comes.
    m_in = in[1];
    m_out = out[0];
    m_err = err[0];
}

// The kernel names the new program in /proc before it has put the arguments in place, so both
// are waited for.
bool StartedProgram::waitForExec() const {
    std::string proc = "/proc/" + std::to_string(m_pid);
    std::error_code error;
    // The exe link in /proc names the resolved file, so symbolic links in NKHOST_PROGRAM are
    // resolved before comparing.
    std::filesystem::path program = std::filesystem::canonical(NKHOST_PROGRAM, error);
    // 2000 tries with a pause of 1 ms give the exec about two seconds.
    for (int attempt = 0; attempt < 2000; ++attempt) {
        if (std::filesystem::read_symlink(proc + "/exe", error) == program &&
            startsWithProgram(proc + "/cmdline"))
            return true;
        ::usleep(1000);
    }
    return false;
}

StartedProgram::~StartedProgram() {
    if (m_pid <= 0) return;
    ::kill(m_pid, SIGKILL);
    // After the kill this closes the pipes and reaps the child, so no zombie stays behind.
    finish("");
}

ProgramResult StartedProgram::finish(const std::string& input) {
    // A program that does not read its input must not stop the test with SIGPIPE.
    signal(SIGPIPE, SIG_IGN);
    writeAll(m_in, input);
    ::close(m_in);
    ProgramResult result;
    // Drained before the wait: a program blocked on a full output pipe would never exit.
    drain(m_out, m_err, result);
    result.exitStatus = waitFor(m_pid);
    // Tells the destructor that the child is reaped; its number may by then belong to another
    // process.
    m_pid = -1;
    return result;
}

TerminalProgram::TerminalProgram(const std::vector<std::string>& arguments, uid_t user) {
    m_pid = ::forkpty(&m_terminal, nullptr, nullptr, nullptr);
    if (m_pid < 0) throw std::runtime_error("forkpty failed");
    if (m_pid != 0) return;
    // Groups go before the user, because after setuid the process may no longer change them.
    // Status 126 tells a failed switch from the 127 of a failed exec.
    if (user != ::getuid() &&
        (::setgroups(0, nullptr) != 0 || ::setgid(user) != 0 || ::setuid(user) != 0))
        ::_exit(126);
    execProgram(arguments, false);
}

TerminalProgram::~TerminalProgram() {
    if (m_pid <= 0) return;
    ::kill(m_pid, SIGKILL);
    std::string ignored;
    finish(ignored);
}

bool TerminalProgram::readUntil(const std::string& text, std::string& shown) {
    // A program that waits for something else would otherwise hold the test for good.
    constexpr int kPatienceMs = 20000;
    // The whole of shown is searched, so text split over two reads is found, and text already
    // there from an earlier call returns at once.
    while (shown.find(text) == std::string::npos) {
        pollfd terminal = {m_terminal, POLLIN, 0};
        // The limit holds for each wait, not for the call: any output starts the 20 seconds anew.
        if (::poll(&terminal, 1, kPatienceMs) == 0) return false;
        char buffer[256];
        ssize_t count = ::read(m_terminal, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) return false;
        shown.append(buffer, static_cast<std::size_t>(count));
    }
    return true;
}

void TerminalProgram::type(const std::string& keys) {
    writeAll(m_terminal, keys);
}

bool TerminalProgram::echoes() const {
    termios settings{};
    // On Linux both ends of a pseudo-terminal share their settings, so the program's switching
    // echo off shows at this end.
    if (::tcgetattr(m_terminal, &settings) != 0) throw std::runtime_error("tcgetattr failed");
    return (settings.c_lflag & ECHO) != 0;
}

// Looking for a NUL makes readUntil go on until the terminal ends, 20 seconds pass in silence or a
// NUL does arrive.
int TerminalProgram::finish(std::string& shown) {
    // Reading ends with EIO once the program has closed the terminal.
    readUntil(std::string(1, '\0'), shown);
    ::close(m_terminal);
    int status = waitFor(m_pid);
    m_pid = -1;
    return status;
}
