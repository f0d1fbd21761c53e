// The host program: starts as the application starts, with the library loaded, and runs one
// command against the settings files.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "BundledSamples.h"
#include "Commands.h"
#include "HostError.h"
#include "HostProcess.h"
#include "ZBaseException.h"

namespace {

void addHostOptions(CLI::App& program, HostOptions& options) {
    program.add_option("--station", options.stationFile, "The station settings file")
        ->option_text("FILE")
        ->capture_default_str();
    program.add_option("--user", options.userFile, "The user settings file")
        ->option_text("FILE")
        ->capture_default_str();
    program
        .add_option("--base", options.baseDirectory,
                    "The installation's base directory, which holds the help files in its "
                    "folder help (default: the folder of the station file)")
        ->option_text("DIR");
    program.add_flag("--trace", options.trace, "Show the libraries' trace on standard error");
}

// The deepest command the line named, and how it is written: "nkhost recent".
const CLI::App& namedCommand(const CLI::App& program, std::string& line) {
    line = "nkhost";
    const CLI::App* app = &program;
    for (std::vector<CLI::App*> chosen; !(chosen = app->get_subcommands()).empty();) {
        app = chosen.front();
        line += " " + app->get_name();
    }
    return *app;
}

// The arguments nothing took, in the order the command line gives them.
std::vector<std::string> leftOver(const CLI::App& program, int argc, char** argv) {
    std::vector<std::string> unknown = program.remaining(true);
    std::vector<std::string> ordered;
    for (int i = 1; i < argc && !unknown.empty(); ++i) {
        auto found = std::find(unknown.begin(), unknown.end(), argv[i]);
        if (found == unknown.end()) continue;
        ordered.push_back(argv[i]);
        unknown.erase(found);
    }
    return ordered;
}

bool isOption(const std::string& argument) {
    return argument.size() > 1 && argument[0] == '-';
}

std::string joinedArguments(const std::vector<std::string>& arguments) {
    std::string out;
    for (const std::string& argument : arguments) out += (out.empty() ? "" : " ") + argument;
    return out;
}

// The sentence for arguments nothing took; empty when there were none.
std::string leftOverProblem(const CLI::App& command, const std::string& line,
                            const std::vector<std::string>& arguments) {
    auto option = std::find_if(arguments.begin(), arguments.end(), isOption);
    if (option != arguments.end()) return "unknown option " + *option;
    if (arguments.empty()) return "";
    if (!command.get_subcommands({}).empty())
        return arguments.front() + " is not a command of " + line;
    return (arguments.size() == 1 ? "the argument " : "the arguments ") +
           joinedArguments(arguments) + (arguments.size() == 1 ? " was" : " were") +
           " not expected";
}

int reportUsageError(const CLI::App& program, const CLI::ParseError& error, int argc, char** argv) {
    std::string line;
    const CLI::App& command = namedCommand(program, line);
    std::string problem = leftOverProblem(command, line, leftOver(program, argc, argv));
    std::fprintf(stderr, "nkhost: %s; see %s --help.\n",
                 problem.empty() ? error.what() : problem.c_str(), line.c_str());
    return kExitUsage;
}

// A closed standard descriptor stays unusable, but its number is taken, so that no file opened
// later gets it and receives what is written to standard output or error.
void occupyClosedStandardDescriptors() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd)
        if (::fcntl(fd, F_GETFD) < 0 && errno == EBADF)
            ::open("/dev/null", (fd == STDIN_FILENO ? O_WRONLY : O_RDONLY) | O_CLOEXEC);
}

// What was printed must have reached standard output: a failed write is an error of its own. A
// reader that went away (a closed pipe) ends the program by SIGPIPE, quietly, as it ends others.
int withOutputWritten(int exitStatus) {
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return exitStatus;
    int error = errno;
    std::fprintf(stderr, "nkhost: cannot write to standard output: %s.\n", std::strerror(error));
    return exitStatus == kExitOk ? kExitFailed : exitStatus;
}

// The bundled samples stay as they are checked in: changes need a user file of one's own. Told
// before anything is read or locked.
void requireOwnUserFile(const CommandSet::Command& command, const HostOptions& options) {
    if (!command.use.savesUserFile || !insideBundledSamples(options.userFile)) return;
    throw HostError(kExitUsage, "nkhost " + command.app->get_parent()->get_name() + " " +
                                    command.app->get_name() +
                                    " saves the user file, and the bundled samples are never "
                                    "written; give a user file of your own with --user FILE");
}

// A command's own --quiet, when it has one and it was given.
bool quietGiven(const CLI::App& command) {
    const CLI::Option* quiet = command.get_option_no_throw("--quiet");
    return quiet && quiet->count() > 0;
}

int runCommand(const CommandSet::Command& command, HostOptions options) {
    options.use = command.use;
    options.quiet = quietGiven(*command.app);
    try {
        requireOwnUserFile(command, options);
        HostProcess host(options);
        return command.run(host);
    } catch (const HostError& error) {
        std::fprintf(stderr, "nkhost: %s.\n", error.what());
        return error.exitStatus();
    } catch (ZBaseException& error) {
        error.fixMessage();
        std::fprintf(stderr, "nkhost: the settings store failed: %s.\n", error.what());
        return kExitFailed;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "nkhost: the command failed: %s.\n", error.what());
        return kExitFailed;
    }
}

int run(int argc, char** argv) {
    HostOptions options{bundledSampleDirectory() + "/station.xml",
                        bundledSampleDirectory() + "/user.xml",
                        {},
                        false,
                        false,
                        {}};
    CLI::App program{
        "A host of the NKTools library: it starts as the application does, loads the station "
        "and the user settings file and runs one command. Without files it uses the bundled "
        "sample configuration.",
        "nkhost"};
    program.set_version_flag("--version", "nkhost " NKTOOLS_VERSION);
    program.require_subcommand(0, 1);
    program.get_formatter()->label("SUBCOMMAND", "COMMAND");
    program.get_formatter()->label("SUBCOMMANDS", "COMMANDS");
    // Host options are also taken after the command.
    program.fallthrough();
    addHostOptions(program, options);
    CommandSet commands;
    addShowCommand(program, commands);
    addCheckCommand(program, commands);
    addMenuItemCommand(program, commands);
    addRecentCommands(program, commands);
    addHelpCommands(program, commands);
    addSettingsCommand(program, commands);
    addCryptCommands(program, commands);
    addServeCommand(program, commands);
    try {
        program.parse(argc, argv);
    } catch (const CLI::Success& done) {
        return program.exit(done);
    } catch (const CLI::ParseError& error) {
        return reportUsageError(program, error, argc, argv);
    }
    const CommandSet::Command* command = commands.chosen();
    if (!command) {
        std::fputs("nkhost: no command was given; see nkhost --help.\n", stderr);
        return kExitUsage;
    }
    return runCommand(*command, options);
}

}  // namespace

int main(int argc, char** argv) {
    occupyClosedStandardDescriptors();
    ::signal(SIGPIPE, SIG_DFL);
    return withOutputWritten(run(argc, argv));
}
