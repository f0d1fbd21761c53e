#pragma once

#include <stdexcept>
#include <string>

/// Exit statuses of the host program.
enum HostExit : int {
    kExitOk = 0,
    /// The command ran and found something to report, or could not do what it was asked.
    kExitFailed = 1,
    /// A usage error, or a file that cannot be read or is refused.
    kExitUsage = 2,
};

/// A failure the program reports as one sentence on standard error and ends with.
class HostError : public std::runtime_error {
  public:
    HostError(HostExit exitStatus, const std::string& sentence)
        : std::runtime_error(sentence), m_exitStatus(exitStatus) {}

    HostExit exitStatus() const { return m_exitStatus; }

  private:
    HostExit m_exitStatus;
};

/// A file that cannot be read, or a settings file that is refused.
inline HostError inputError(const std::string& sentence) {
    return HostError(kExitUsage, sentence);
}
