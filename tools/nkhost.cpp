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
#include "FileText.h"
#include "HelpFormat.h"
#include "HostError.h"
#include "HostProcess.h"
#include "Printable.h"
#include "ZBaseException.h"

namespace {

// The files as the command line gives them; empty when not given.
struct GivenFiles {
    std::string station;
    std::string user;
};

void addHostOptions(CLI::App& program, GivenFiles& files, HostOptions& options) {
    program
        .add_option("--station", files.station,
                    "The station settings file (default: the bundled sample's)")
        ->option_text("FILE");
    program
        .add_option("--user", files.user,
                    "The user settings file (default: the bundled sample's, unless --station is "
                    "given: then no user file is read)")
        ->option_text("FILE");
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
    for (const std::string& argument : arguments)
        out += (out.empty() ? "" : " ") + printableFileName(argument);
    return out;
}

// The sentence for arguments nothing took; empty when there were none.
std::string leftOverProblem(const CLI::App& command, const std::string& line,
                            const std::vector<std::string>& arguments) {
    auto option = std::find_if(arguments.begin(), arguments.end(), isOption);
    if (option != arguments.end()) return "unknown option " + printableFileName(*option);
    if (arguments.empty()) return "";
    if (!command.get_subcommands({}).empty())
        return printableFileName(arguments.front()) + " is not a command of " + line;
    return (arguments.size() == 1 ? "the argument " : "the arguments ") +
           joinedArguments(arguments) + (arguments.size() == 1 ? " was" : " were") +
           " not expected";
}

int reportUsageError(const CLI::App& program, const CLI::ParseError& error, int argc, char** argv) {
    std::string line;
    const CLI::App& command = namedCommand(program, line);
    std::string problem = leftOverProblem(command, line, leftOver(program, argc, argv));
    std::fprintf(stderr, "nkhost: %s; see %s --help.\n",
                 problem.empty() ? printableMessage(error.what()).c_str() : problem.c_str(),
                 line.c_str());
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

// A station file given alone goes without a user file, so that none of the sample's user
// settings shows in its report. Returns the sentence that names the bundled files taken, if any.
std::string takeFiles(const CLI::App& program, const GivenFiles& given, HostOptions& options) {
    bool stationGiven = program.count("--station") > 0;
    bool userGiven = program.count("--user") > 0;
    if (userGiven) options.userFile = given.user;
    if (stationGiven) {
        options.stationFile = given.station;
        return "";
    }
    options.stationFile = bundledSampleDirectory() + "/station.xml";
    std::string sentence =
        "using the bundled station file " + file_text::shown(options.stationFile);
    if (userGiven) return sentence;
    options.userFile = bundledSampleDirectory() + "/user.xml";
    return sentence + " and user file " + file_text::shown(*options.userFile);
}

// How the command is written: "nkhost recent open".
std::string commandLine(const CLI::App& command) {
    std::string line = command.get_name();
    for (const CLI::App* parent = command.get_parent(); parent; parent = parent->get_parent())
        line = parent->get_name() + " " + line;
    return line;
}

// A command that needs the user file is told so before anything is read or locked: with a
// station file alone there is none, and the bundled samples stay as they are checked in.
void requireUserFile(const CommandSet::Command& command, const HostOptions& options) {
    const FileUse& use = command.use;
    if (!options.userFile && use.readsUserFile)
        throw HostError(kExitUsage, commandLine(*command.app) +
                                        (use.savesUserFile ? " saves" : " reads") +
                                        " the user file, which --station alone leaves "
                                        "out; give one with --user FILE");
    if (use.savesUserFile && insideBundledSamples(*options.userFile))
        throw HostError(kExitUsage, commandLine(*command.app) +
                                        " saves the user file, and the bundled samples are never "
                                        "written; give a user file of your own with --user FILE");
}

// A command's own --quiet, when it has one and it was given.
bool quietGiven(const CLI::App& command) {
    const CLI::Option* quiet = command.get_option_no_throw("--quiet");
    return quiet && quiet->count() > 0;
}

int runCommand(const CommandSet::Command& command, HostOptions options,
               const std::string& bundledFiles) {
    options.use = command.use;
    options.quiet = quietGiven(*command.app);
    try {
        requireUserFile(command, options);
        if (!bundledFiles.empty() && !options.quiet) HostProcess::tell(bundledFiles);
        HostProcess host(options);
        return command.run(host);
    } catch (const HostError& error) {
        std::fprintf(stderr, "nkhost: %s.\n", printableMessage(error.what()).c_str());
        return error.exitStatus();
    } catch (ZBaseException& error) {
        error.fixMessage();
        std::fprintf(stderr, "nkhost: the settings store failed: %s.\n",
                     printableMessage(error.what()).c_str());
        return kExitFailed;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "nkhost: the command failed: %s.\n",
                     printableMessage(error.what()).c_str());
        return kExitFailed;
    }
}

// In the order the program's help lists them.
const ProgramCommand* const kProgramCommands[] = {
    &kShowCommand,     &kCheckCommand,   &kMenuItemCommand, &kRecentCommands, &kHelpCommands,
    &kSettingsCommand, &kEncryptCommand, &kDecryptCommand,  &kServeCommand,
};

bool onCommandLine(const char* name, int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], name) == 0) return true;
    return false;
}

// Only a command whose name is on the command line can run or show its own help, so only those
// are added in full; a name there may also be an option's value, which costs nothing but the
// build. The others are their name and description, all that the program's help and its usage
// errors take from them: not even the help flag that a command takes from the program when it
// is added. The program's own help flag is its first option again afterwards.
void addCommands(CLI::App& program, CommandSet& commands, int argc, char** argv) {
    const std::string helpFlag = program.get_help_ptr()->get_name(false, true);
    const std::string helpDescription = program.get_help_ptr()->get_description();
    for (const ProgramCommand* command : kProgramCommands) {
        bool inFull = onCommandLine(command->name, argc, argv);
        if (inFull != (program.get_help_ptr() != nullptr))
            program.set_help_flag(inFull ? helpFlag : "", helpDescription);
        if (inFull)
            command->add(program, commands);
        else
            program.add_subcommand(command->name, command->description);
    }
    if (!program.get_help_ptr()) program.set_help_flag(helpFlag, helpDescription);
}

int run(int argc, char** argv) {
    GivenFiles files;
    HostOptions options;
    CLI::App program{
        "A host of the NKTools library: it starts as the application does, loads the station "
        "and the user settings file and runs one command. Without files it uses the bundled "
        "sample configuration; with --station alone it reads no user file.",
        "nkhost"};
    program.require_subcommand(0, 1);
    program.formatter(std::make_shared<WrappingHelpFormatter>());
    program.get_formatter()->label("SUBCOMMAND", "COMMAND");
    program.get_formatter()->label("SUBCOMMANDS", "COMMANDS");
    // Host options are also taken after the command.
    program.fallthrough();
    CommandSet commands;
    addCommands(program, commands, argc, argv);
    // The help lists options in the order they were added, after the help flag.
    program.set_version_flag("--version", "nkhost " NKTOOLS_VERSION);
    addHostOptions(program, files, options);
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
    std::string bundledFiles = takeFiles(program, files, options);
    return runCommand(*command, options, bundledFiles);
}

}  // namespace

int main(int argc, char** argv) {
    occupyClosedStandardDescriptors();
    ::signal(SIGPIPE, SIG_DFL);
    return withOutputWritten(run(argc, argv));
}
