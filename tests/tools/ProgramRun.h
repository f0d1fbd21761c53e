#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <string>
#include <vector>

// Runs the host program as a user would, with standard input from a pipe (or a terminal) and
// its output collected.
struct ProgramResult {
    int exitStatus = -1;
    std::string out;
    std::string err;
};

// The program with these arguments and this standard input, to its end.
ProgramResult runProgram(const std::vector<std::string>& arguments, const std::string& input = "");
// A line of sh that runs the program as "$NKHOST", with this standard input, to its end.
ProgramResult runShell(const std::string& line, const std::string& input = "");

// The program started with its standard input held open, so that the running process can be
// looked at before it gets its input.
class StartedProgram {
  public:
    explicit StartedProgram(const std::vector<std::string>& arguments);
    // With throughShell, arguments holds one line of sh, which finds the program as "$NKHOST".
    StartedProgram(const std::vector<std::string>& arguments, bool throughShell);
    StartedProgram(const StartedProgram&) = delete;
    StartedProgram& operator=(const StartedProgram&) = delete;
    ~StartedProgram();

    pid_t pid() const { return m_pid; }
    // Whether the process runs the program (and no longer the copy of the test that forked).
    bool waitForExec() const;
    // Writes the input, closes standard input and waits for the end.
    ProgramResult finish(const std::string& input);

  private:
    pid_t m_pid = -1;
    int m_in = -1;
    int m_out = -1;
    int m_err = -1;
};

// The program on a terminal: standard input, output and error are one pseudo-terminal. Run as
// user (and the group of that number) when that is not the test's own.
class TerminalProgram {
  public:
    explicit TerminalProgram(const std::vector<std::string>& arguments, uid_t user = ::getuid());
    TerminalProgram(const TerminalProgram&) = delete;
    TerminalProgram& operator=(const TerminalProgram&) = delete;
    ~TerminalProgram();

    pid_t pid() const { return m_pid; }
    // Everything the terminal showed until text appeared (false when the program ended first).
    bool readUntil(const std::string& text, std::string& shown);
    void type(const std::string& keys);
    // Whether the terminal echoes what is typed.
    bool echoes() const;
    // The rest of what the terminal shows, and the exit status.
    int finish(std::string& shown);

  private:
    pid_t m_pid = -1;
    int m_terminal = -1;
};
