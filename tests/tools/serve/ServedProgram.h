#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// nkhost serve running on its own, with the address it printed.
class ServedProgram {
  public:
    // The host arguments and serve's own, e.g. {"--station", F, "serve", "--edit"}.
    // environment: NAME=VALUE entries set for it on top of the test's.
    explicit ServedProgram(const std::vector<std::string>& arguments,
                           const std::vector<std::string>& environment = {});
    ServedProgram(const ServedProgram&) = delete;
    ServedProgram& operator=(const ServedProgram&) = delete;
    // Ends it with SIGTERM, when it still runs.
    ~ServedProgram();

    unsigned port() const { return m_port; }
    const std::string& token() const { return m_token; }
    // The line it printed on standard output.
    const std::string& line() const { return m_line; }
    // Sends the signal and waits for the end: the exit status, or 128 + the signal that ended it.
    int end(int signal);
    // What it wrote on standard error, once it has ended.
    std::string errors() const;

  private:
    pid_t m_pid = -1;
    std::string m_errorFile;
    std::string m_line;
    unsigned m_port = 0;
    std::string m_token;
};
