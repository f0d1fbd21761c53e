// help: one help request of the host, with each HTML Help call and message box it made. The
// info mode's questions are asked on the terminal.
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "Commands.h"
#include "HelpCalls.h"
#include "HelpRequests.h"
#include "HostError.h"
#include "HostProcess.h"

namespace {

struct HelpOptions {
    std::string argument;
    std::string file;
};

// A number as C writes it: decimal, or hexadecimal after "0x".
unsigned long numberArgument(const std::string& text, const std::string& what) {
    errno = 0;
    char* end = nullptr;
    unsigned long value = std::strtoul(text.c_str(), &end, 0);
    if (text.empty() || text[0] == '-' || *end != '\0' || errno == ERANGE || value > 0xFFFFFFFFul)
        throw HostError(kExitUsage, "the " + what + " " + text + " is not a number");
    return value;
}

unsigned long mainCommand(const std::string& command) {
    if (command.empty() || command == "topic") return HH_DISPLAY_TOPIC;
    if (command == "search") return HH_DISPLAY_SEARCH;
    return numberArgument(command, "HTML Help command");
}

ZString baseName(const HelpOptions& options) {
    return options.file.empty() ? help_requests::mainFileBaseName()
                                : ZString::fromFileName(options.file);
}

template <typename Request>
int runRequest(Request request) {
    HelpCalls calls([](const std::string& line) { std::printf("%s\n", line.c_str()); },
                    [](const ZString&, UINT type) {
                        std::fflush(stdout);
                        return HelpCalls::askOnTerminal(type);
                    });
    HWND window = request();
    std::printf("Help window: %s\n", HelpCalls::windowName(window).c_str());
    return kExitOk;
}

void addFileOption(CLI::App& command, HelpOptions& options) {
    command
        .add_option("--file", options.file,
                    "The base name of the help file (default: the main help file's)")
        ->option_text("BASE");
}

}  // namespace

void addHelpCommands(CLI::App& program, CommandSet& commands) {
    CLI::App* help = program.add_subcommand(
        "help", "Make one help request and show the HTML Help calls and message boxes it made.");
    help->require_subcommand(1);
    auto options = std::make_shared<HelpOptions>();
    CLI::App* context = commands.add(
        *help, "context", "Context help for a control with the help context id ID.",
        [options](HostProcess& host) {
            DWORD id = static_cast<DWORD>(numberArgument(options->argument, "help context id"));
            return runRequest([&] { return help_requests::context(host, id, baseName(*options)); });
        });
    context->add_option("ID", options->argument, "The help context id, e.g. 0x2711")->required();
    addFileOption(*context, *options);
    CLI::App* keyword = commands.add(
        *help, "keyword", "Help for the index keyword WORD.", [options](HostProcess& host) {
            return runRequest([&] {
                return help_requests::keyword(host, ZString::fromUtf8(options->argument),
                                              baseName(*options));
            });
        });
    keyword->add_option("WORD", options->argument, "The index keyword")->required();
    addFileOption(*keyword, *options);
    CLI::App* main = commands.add(
        *help, "main", "The main help file with an HTML Help command.", [options](HostProcess&) {
            unsigned long command = mainCommand(options->argument);
            return runRequest([&] { return help_requests::main(command); });
        });
    main->add_option("COMMAND", options->argument,
                     "topic (the default), search, or the command's number");
    CLI::App* topic =
        commands.add(*help, "topic", "A topic: a help file's base name, or BASE.chm::/page.htm.",
                     [options](HostProcess&) {
                         return runRequest([&] {
                             return help_requests::topic(ZString::fromFileName(options->argument));
                         });
                     });
    topic->add_option("TOPIC", options->argument, "The topic")->required();
    CLI::App* error = commands.add(
        *help, "error", "Help for a seven-character error number, through the help interface.",
        [options](HostProcess&) {
            return runRequest(
                [&] { return help_requests::error(ZString::fromUtf8(options->argument)); });
        });
    error->add_option("NUMBER", options->argument, "The error number, e.g. S000101 or 0004711")
        ->required();
}
