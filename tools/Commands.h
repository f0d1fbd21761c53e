#pragma once

#include <functional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "HostFiles.h"

class HostProcess;

/// The program's commands, as added (see ProgramCommand below); a command's run function gets the
/// started host and returns the exit status. Parsing completes before the host starts, so --help
/// and usage errors never touch a settings file.
class CommandSet {
  public:
    using Run = std::function<int(HostProcess& host)>;
    struct Command {
        CLI::App* app;
        Run run;
        FileUse use;
    };

    /// A command of parent (the program or a command group) with the run function it starts and
    /// what it does with the settings files.
    CLI::App* add(CLI::App& parent, const std::string& name, const std::string& description,
                  Run run, FileUse use = {});
    /// The command the command line chose; null when none was chosen.
    const Command* chosen() const;

  private:
    std::vector<Command> m_commands;
};

/// A command of the program: its name and description, which the program's help lists whether
/// the command is added in full or not, and the function that adds it in full. Each group of
/// commands lives in its own source file, which defines its constants declared below.
struct ProgramCommand {
    const char* name;
    const char* description;
    void (*add)(CLI::App& program, CommandSet& commands);
};

/// settings [--json] [NODE]: what the store holds, as the files gave it.
extern const ProgramCommand kSettingsCommand;
/// encrypt: the encrypted form of a text of the settings.
extern const ProgramCommand kEncryptCommand;
/// decrypt: the text of an encrypted form of the settings.
extern const ProgramCommand kDecryptCommand;
/// show [WHAT] [--json]: what the library answers from the configuration.
extern const ProgramCommand kShowCommand;
/// check [--json]: the mistakes of the configuration.
extern const ProgramCommand kCheckCommand;
/// menu-item KEY: whether the host shows the item, and what decided.
extern const ProgramCommand kMenuItemCommand;
/// recent open|pages|list|menu: the recent projects list.
extern const ProgramCommand kRecentCommands;
/// help context|keyword|main|topic|error: one help request with its HTML Help calls and boxes.
extern const ProgramCommand kHelpCommands;
/// serve [--port N] [--edit] [--open]: the configuration as a local web page.
extern const ProgramCommand kServeCommand;
