#pragma once

#include <functional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "HostFiles.h"

class HostProcess;

/// The program's commands. Each group of commands lives in its own source file and adds its
/// commands with a function declared below; a command's run function gets the started host and
/// returns the exit status. Parsing completes before the host starts, so --help and usage errors
/// never touch a settings file.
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

/// settings [--json] [NODE]: what the store holds, as the files gave it.
void addSettingsCommand(CLI::App& program, CommandSet& commands);
/// encrypt: the encrypted form of a text of the settings.
void addEncryptCommand(CLI::App& program, CommandSet& commands);
/// decrypt: the text of an encrypted form of the settings.
void addDecryptCommand(CLI::App& program, CommandSet& commands);
/// show [WHAT] [--json]: what the library answers from the configuration.
void addShowCommand(CLI::App& program, CommandSet& commands);
/// check [--json]: the mistakes of the configuration.
void addCheckCommand(CLI::App& program, CommandSet& commands);
/// menu-item KEY: whether the host shows the item, and what decided.
void addMenuItemCommand(CLI::App& program, CommandSet& commands);
/// recent open|pages|list|menu: the recent projects list.
void addRecentCommands(CLI::App& program, CommandSet& commands);
/// help context|keyword|main|topic|error: one help request with its HTML Help calls and boxes.
void addHelpCommands(CLI::App& program, CommandSet& commands);
/// serve [--port N] [--edit] [--open]: the configuration as a local web page.
void addServeCommand(CLI::App& program, CommandSet& commands);
