#pragma once

#include <functional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

class HostProcess;

// The program's commands. Each group of commands lives in its own source file and adds its
// commands with a function declared below; a command's run function gets the started host and
// returns the exit status. Parsing completes before the host starts, so --help and usage errors
// never touch a settings file.
class CommandSet {
  public:
    using Run = std::function<int(HostProcess& host)>;

    // A command of parent (the program or a command group) with the run function it starts.
    CLI::App* add(CLI::App& parent, const std::string& name, const std::string& description,
                  Run run);
    // The run function of the command the command line chose; null when none was chosen.
    const Run* chosen() const;

  private:
    struct Command {
        CLI::App* app;
        Run run;
    };
    std::vector<Command> m_commands;
};

// settings [--json] [NODE]: what the store holds, as the files gave it.
void addSettingsCommand(CLI::App& program, CommandSet& commands);
// encrypt, decrypt: texts of the encrypted form of the settings.
void addCryptCommands(CLI::App& program, CommandSet& commands);
