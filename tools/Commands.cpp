// The command set: adds a subcommand and finds the one parsed.
#include "Commands.h"

CLI::App* CommandSet::add(CLI::App& parent, const std::string& name, const std::string& description,
                          Run run, FileUse use) {
    CLI::App* app = parent.add_subcommand(name, description);
    m_commands.push_back({app, std::move(run), use});
    return app;
}

const CommandSet::Command* CommandSet::chosen() const {
    for (const Command& command : m_commands)
        if (command.app->parsed()) return &command;
    return nullptr;
}
