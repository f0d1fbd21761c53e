// The host program run as a user runs it: its commands, its errors and what it does to files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <thread>

#include <sys/stat.h>

#include "ProgramRun.h"
#include "TempDir.h"

namespace {

const std::string kSamples = NKHOST_SAMPLE_DIR;
const std::string kExpected = NKHOST_EXPECTED_DIR;
// The ü takes two bytes in UTF-8, so the password tests also cover a password outside ASCII.
const std::string kPassword = "Brückenpfeiler-7";

std::string sample(const std::string& name) {
    return kSamples + "/" + name;
}

// The pattern must match the whole text: the program's name, one line without a break, a full stop
// and the final line break. A second line, a missing full stop or empty output all fail.
bool isOneSentence(const std::string& err) {
    return std::regex_match(err, std::regex("nkhost: [^\n]+\\.\n"));
}

// Standard error after the line that names the bundled files taken, which comes first.
std::string afterBundledFiles(const std::string& err) {
    const std::string notice = "nkhost: using the bundled station file ";
    // Searching backwards from position 0 tests for a prefix. If the notice had no line break,
    // find would give npos, npos + 1 wraps to 0 and the whole text would come back, so the
    // sentence check after it still sees it.
    return err.rfind(notice, 0) == 0 ? err.substr(err.find('\n') + 1) : err;
}

// The samples copied into a fresh folder, with a password file.
class HostFolder {
  public:
    // Tests work on copies because several of them damage or save the files, and the samples
    // themselves are shared by all tests.
    HostFolder() {
        station = dir.write("station.xml", TempDir::read(sample("station.xml")));
        user = dir.write("user.xml", TempDir::read(sample("user.xml")));
        passwordFile = dir.write("password.txt", kPassword + "\n");
    }

    // Puts the file options in front of the command, so the arguments passed in start with the
    // command or with further global options.
    std::vector<std::string> with(std::vector<std::string> arguments) const {
        arguments.insert(arguments.begin(), {"--station", station, "--user", user});
        return arguments;
    }

    TempDir dir;
    std::string station, user, passwordFile;
};

// One run of the program and a piece of text its standard error must contain. The rest of the
// message is left open, unlike in the cases that give it whole.
struct UsageCase {
    std::vector<std::string> arguments;
    std::string named;  // what the message must name
};

// Each fault must end with status 2, one sentence that contains the named text and nothing on
// standard output, so that a script reading the output never takes an error for a result.
TEST(NkHostTest, UsageErrorsEndWithTwoAndOneSentenceNamingTheFault) {
    HostFolder folder;
    std::string empty = folder.dir.write("empty.txt", "");
    std::string missing = folder.dir.file("missing.xml");
    // Paths stand on both sides where the message must repeat the file. /dev/zero has no end, so a
    // password file must be refused after a limited amount of reading or that run would not
    // finish.
    const std::vector<UsageCase> cases = {
        {{}, "no command"},
        {{"frobnicate"}, "frobnicate"},
        {{"settings", "--bogus"}, "--bogus"},
        {{"--station"}, "--station"},
        {{"--station", missing, "settings"}, missing},
        {{"--user", missing, "settings"}, missing},
        {{"--user", folder.dir.path().string(), "settings"}, "folder"},
        {{"settings", "NO.SUCH.NODE"}, "NO.SUCH.NODE"},
        {{"encrypt"}, "--password-file"},
        {{"decrypt", "--password-file", missing}, missing},
        {{"encrypt", "--password-file", empty}, empty},
        {{"show", "bogus"}, "bogus"},
        {{"check", "extra"}, "extra"},
        {{"menu-item"}, "KEY"},
        {{"menu-item", ""}, "KEY"},
        {{"settings", "STATION."}, "STATION."},
        {{"settings", ".."}, ".."},
        {{"recent"}, "recent"},
        {{"recent", "open"}, "PATH"},
        {{"recent", "open", "/p/A.prj"}, "--user"},
        {{"recent", "pages", "/p/A.prj", "1"}, "--user"},
        {{"recent", "bogus"}, "bogus"},
        {{"help", "bogus"}, "bogus"},
        {{"encrypt", "--password-file", "/dev/zero"}, "/dev/zero"},
        {{"help", "context", "F1"}, "F1"},
        {{"help", "main", "browse"}, "browse"},
    };
    // Counts the entries directly in the samples folder. Runs without file options take the
    // bundled files from there, so a lock, backup or temporary file left behind raises the count.
    auto samples = [] { return std::distance(std::filesystem::directory_iterator(kSamples), {}); };
    const auto bundled = samples();
    for (const UsageCase& usage : cases) {
        ProgramResult result = runProgram(usage.arguments, "text\n");
        // The label for failures. The first case has no arguments, and front() on an empty vector
        // is undefined.
        std::string line = usage.arguments.empty() ? "" : usage.arguments.front();
        EXPECT_EQ(result.exitStatus, 2) << line;
        EXPECT_TRUE(isOneSentence(afterBundledFiles(result.err))) << result.err;
        EXPECT_NE(result.err.find(usage.named), std::string::npos) << result.err;
        EXPECT_EQ(result.out, "") << line;
        EXPECT_EQ(samples(), bundled) << line << ": nothing is left beside the samples";
    }
}

struct UsageMessageCase {
    std::vector<std::string> arguments;
    std::string message;
};

// Compares standard error as a whole, so these faults must be found before any bundled file is
// named. The cases also fix which help is pointed to: that of the command even if the unknown
// option stood before it, and the program's own if there is no command.
TEST(NkHostTest, UsageErrorsNameTheArgumentsAsGivenInOrder) {
    const std::vector<UsageMessageCase> cases = {
        {{"--bogus"}, "nkhost: unknown option --bogus; see nkhost --help.\n"},
        {{"--bogus", "show"}, "nkhost: unknown option --bogus; see nkhost show --help.\n"},
        {{"show", "--bogus", "--foo"}, "nkhost: unknown option --bogus; see nkhost show --help.\n"},
        {{"check", "x", "y"},
         "nkhost: the arguments x y were not expected; see nkhost check --help.\n"},
        {{"menu-item", "a", "b"},
         "nkhost: the argument b was not expected; see nkhost menu-item --help.\n"},
        {{"recent", "bogus"},
         "nkhost: bogus is not a command of nkhost recent; see nkhost recent --help.\n"},
    };
    for (const UsageMessageCase& usage : cases) {
        ProgramResult result = runProgram(usage.arguments);
        EXPECT_EQ(result.exitStatus, 2) << usage.message;
        EXPECT_EQ(result.err, usage.message);
    }
}

TEST(NkHostTest, EveryCommandHasItsHelp) {
    for (const std::vector<std::string>& command :
         std::vector<std::vector<std::string>>{{"settings"},
                                               {"encrypt"},
                                               {"decrypt"},
                                               {"show"},
                                               {"check"},
                                               {"menu-item"},
                                               {"recent", "open"},
                                               {"recent", "menu"},
                                               {"help", "error"}}) {
        // A command may be two words, such as recent open, and --help goes after the last one. The
        // usage check below looks at the first word alone.
        std::vector<std::string> arguments = command;
        arguments.push_back("--help");
        ProgramResult result = runProgram(arguments);
        EXPECT_EQ(result.exitStatus, 0);
        EXPECT_NE(result.out.find("Usage: nkhost " + command.front()), std::string::npos)
            << result.out;
    }
    ProgramResult version = runProgram({"--version"});
    EXPECT_EQ(version.exitStatus, 0);
    EXPECT_TRUE(std::regex_match(version.out, std::regex("nkhost [0-9]+\\.[0-9]+\\.[0-9]+\n")));
}

// The commands a help lists under its heading "Subcommands:".
std::vector<std::string> commandsListedIn(const std::string& help) {
    std::vector<std::string> names;
    // Without the heading the list is empty, which is how the walk through all helps finds a
    // command that has no commands of its own.
    std::size_t heading = help.find("\nSubcommands:\n");
    if (heading == std::string::npos) return names;
    std::smatch row;
    std::string rest = help.substr(heading);
    // A name stands after exactly two blanks; a description that goes on is indented further and
    // does not match. The match ends behind the name, so the line break before the next row is
    // still in the suffix that becomes the new rest.
    for (std::regex name("\n  ([a-z-]+) "); std::regex_search(rest, row, name); rest = row.suffix())
        names.push_back(row[1]);
    return names;
}

// Walks through the helps from the top: the empty command stands for the program itself, and each
// help adds the commands it lists to those still pending. A new command is covered as soon as a
// help lists it.
TEST(NkHostTest, EveryHelpFitsEightyColumns) {
    std::vector<std::vector<std::string>> pending{{}};
    std::size_t helps = 0;
    while (!pending.empty()) {
        std::vector<std::string> command = pending.back();
        pending.pop_back();
        std::vector<std::string> arguments = command;
        arguments.push_back("--help");
        ProgramResult result = runProgram(arguments);
        std::string usage = "Usage: nkhost";
        for (const std::string& name : command) usage += " " + name;
        ASSERT_EQ(result.exitStatus, 0) << result.err;
        // The blank after the command makes sure its name ends there, so the help of a command
        // whose name merely starts the same way does not pass.
        ASSERT_NE(result.out.find(usage + " "), std::string::npos) << result.out;
        ++helps;
        std::istringstream lines(result.out);
        // True until the line that starts with Usage:. Up to there no line may start with a blank;
        // the option and command lists further down are indented and are not checked for it.
        bool inDescription = true;
        for (std::string line; std::getline(lines, line);) {
            // The size is in bytes, so a character outside ASCII counts more than once and the
            // limit is then stricter than 80 columns.
            EXPECT_LE(line.size(), 80u) << line;
            inDescription = inDescription && line.rfind("Usage:", 0) != 0;
            EXPECT_FALSE(inDescription && line.rfind(' ', 0) == 0)
                << "a description goes on under its start: " << line;
        }
        for (const std::string& name : commandsListedIn(result.out)) {
            pending.push_back(command);
            pending.back().push_back(name);
        }
    }
    // A lower bound, so that the walk cannot pass by finding no commands at all. More commands may
    // be added without changing it.
    EXPECT_GE(helps, 18u) << "the program, its commands and those of recent and help";
    std::string help = runProgram({"--help"}).out;
    // The text after the break has to start behind 30 blanks, in column 31, where the descriptions
    // begin.
    EXPECT_NE(help.find("\n" + std::string(30, ' ') + "help files in"), std::string::npos)
        << "a description goes on in its own column";
}

// The words of a text, each after one space.
std::string words(const std::string& text) {
    // Any run of blanks and line breaks becomes one space, so texts wrapped at different widths
    // compare equal. The leading space lets the results for several lines be joined as they are: "
    // a b" and " c" make " a b c".
    std::istringstream in(text);
    std::string out;
    for (std::string word; in >> word;) out += " " + word;
    return out;
}

// Each command's description as a help lists it under "Subcommands:", by the command's name.
std::map<std::string, std::string> listedDescriptions(const std::string& help) {
    std::map<std::string, std::string> descriptions;
    // 14 is the length of the heading with its line break before and after: 1 + 12 + 1. Reading
    // starts at the first command's row and ends at the first empty line.
    std::istringstream lines(help.substr(help.find("\nSubcommands:\n") + 14));
    std::string name;
    for (std::string line; std::getline(lines, line) && !line.empty();) {
        std::string lineWords = words(line);
        // A row with a command has its name from the third character on, while a continued
        // description has a blank there and goes to the name found last.
        if (line[2] != ' ') {
            // For "  show   Prints it" the words are " show Prints it": the next blank is at 5, so
            // 4 characters from 1 on give show, and erasing 5 leaves " Prints it". With a name
            // alone on its line the search gives npos, the name is the rest of the line and the
            // description starts out empty.
            name = lineWords.substr(1, lineWords.find(' ', 1) - 1);
            lineWords.erase(0, name.size() + 1);
        }
        descriptions[name] += lineWords;
    }
    return descriptions;
}

TEST(NkHostTest, TheProgramsHelpListsEachCommandWithItsOwnDescription) {
    std::string help = runProgram({"--help"}).out;
    // The help is compared with a stored copy in full, so a change to any option or description at
    // the top level needs help.txt changed as well.
    EXPECT_EQ(help, TempDir::read(kExpected + "/help.txt"));
    std::map<std::string, std::string> listed = listedDescriptions(help);
    EXPECT_EQ(listed.size(), 9u);
    for (const auto& [name, description] : listed) {
        std::string own = runProgram({name, "--help"}).out;
        // What stands before the usage line in a command's own help is its description. Both sides
        // went through words, so different wrapping does not matter.
        EXPECT_EQ(description, words(own.substr(0, own.find("Usage:")))) << name;
    }
}

// Here check is the value of --user and show is the command. Looking for the first argument that
// is a command's name would give the help of check.
TEST(NkHostTest, ACommandAfterAnOptionValueThatNamesAnotherHasItsOwnHelp) {
    ProgramResult afterValue = runProgram({"--user", "check", "show", "--help"});
    EXPECT_EQ(afterValue.exitStatus, 0);
    EXPECT_EQ(afterValue.out, runProgram({"show", "--help"}).out);
}

TEST(NkHostTest, OutsideTextInMessagesIsShownByTheQuotingRule) {
    const std::vector<UsageCase> cases = {
        {{"bo\x1b\\gus"}, "nkhost: bo\\u001b\\\\gus is not a command of nkhost;"},
        {{"--a\\b"}, "nkhost: unknown option --a\\\\b;"},
        {{"help", "context", "1\\x"}, "the help context id 1\\\\x is not a number"},
        {{"--station", "/nonexistent/a\\b\xE9\x1b", "show"},
         "the station file /nonexistent/a\\\\b\\xE9\\u001b: "},
    };
    for (const UsageCase& usage : cases) {
        ProgramResult result = runProgram(usage.arguments);
        EXPECT_NE(result.exitStatus, 0);
        EXPECT_NE(result.err.find(usage.named), std::string::npos) << result.err;
    }
    TempDir dir;
    // The same rule for a file's name and for text inside it. The root and node elements take 10 +
    // 18 characters, so the setting is reported at column 29, and U+0085 is a control character
    // although it lies outside ASCII.
    std::string user = dir.write("us\\er.xml",
                                 "<settings><node name=\"USER\"><setting name=\"x\" "
                                 "type=\"A\\B\u0085\"/></node></settings>");
    ProgramResult damaged = runProgram({"--user", user, "show"});
    EXPECT_NE(damaged.err.find("us\\\\er.xml:1:29: unknown type A\\\\B\\u0085."), std::string::npos)
        << damaged.err;
}

TEST(NkHostTest, EncryptThenDecryptThroughAPasswordFile) {
    HostFolder folder;
    // Covers characters of two, three and four bytes, blanks that must not be trimmed, a line
    // break inside the text and a text of 1000 characters, the longest accepted; 1001 are refused
    // in the test below.
    const std::vector<std::string> texts = {
        "Widerlager Nord", "Grüße aus Köln – 5 € ✓ 🌉", "  blanks at both ends  ",
        "two\nlines",      std::string(1000, 'x'),
    };
    for (const std::string& text : texts) {
        // The line break added here ends the input and is no part of the text: the 1000 characters
        // pass with it, and decrypting gives the text back with one line break and not two.
        ProgramResult encrypted = runProgram(
            folder.with({"encrypt", "--password-file", folder.passwordFile}), text + "\n");
        ASSERT_EQ(encrypted.exitStatus, 0) << encrypted.err;
        ASSERT_FALSE(encrypted.out.empty());
        // Takes off just the final line break. Trimming blanks would damage the text form, because
        // the first place of a pair may be a blank.
        std::string textForm = encrypted.out.substr(0, encrypted.out.size() - 1);
        EXPECT_TRUE(std::regex_match(textForm, std::regex("([ 0-9a-f][0-9a-f])+")));
        ProgramResult decrypted = runProgram(
            folder.with({"decrypt", "--password-file", folder.passwordFile}), encrypted.out);
        EXPECT_EQ(decrypted.exitStatus, 0) << decrypted.err;
        EXPECT_EQ(decrypted.out, text + "\n");
        for (const ProgramResult* run : {&encrypted, &decrypted}) {
            EXPECT_EQ(run->out.find(kPassword), std::string::npos);
            EXPECT_EQ(run->err, "");
        }
    }
}

// Status 1 is expected for input that can be read but not encrypted or decrypted, status 2 for
// input that is not UTF-8 at all. The hexadecimal text a1b is refused because its last pair is
// incomplete.
TEST(NkHostTest, RefusesTextsItCannotEncryptOrDecrypt) {
    HostFolder folder;
    struct Refused {
        std::string command, input;
        int exitStatus;
    };
    const std::vector<Refused> cases = {
        {"encrypt", std::string(1001, 'x'), 1},
        {"decrypt", "not hex", 1},
        {"decrypt", "a1b", 1},
        {"encrypt", "\xff\xfe broken UTF-8", 2},
        // Decryption would stop at the NUL and never give the rest back.
        {"encrypt", std::string("a\0b", 3), 1},
    };
    // The input is passed without a final line break, so the 1001 characters are all text.
    for (const auto& [command, input, exitStatus] : cases) {
        ProgramResult result =
            runProgram(folder.with({command, "--password-file", folder.passwordFile}), input);
        EXPECT_EQ(result.exitStatus, exitStatus) << command << " " << input;
        EXPECT_TRUE(isOneSentence(result.err)) << result.err;
        EXPECT_EQ(result.out, "");
    }
}

// The program is held at its standard input, which gets its text in finish. Until then the process
// is alive and its entries under /proc can be read.
TEST(NkHostTest, PasswordIsNeitherAnArgumentNorInTheEnvironment) {
    HostFolder folder;
    StartedProgram program(folder.with({"encrypt", "--password-file", folder.passwordFile}));
    std::string proc = "/proc/" + std::to_string(program.pid());
    // Before exec the child still has the command line and environment of the test itself, and the
    // checks would look at the wrong process.
    ASSERT_TRUE(program.waitForExec()) << "the program started";
    std::string arguments = TempDir::read(proc + "/cmdline");
    std::string environment = TempDir::read(proc + "/environ");
    ProgramResult result = program.finish("Lager\n");
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    // Finding the path shows that the right command line was read; without this, an empty one
    // would pass the check for the password.
    EXPECT_NE(arguments.find(folder.passwordFile), std::string::npos);
    EXPECT_EQ(arguments.find(kPassword), std::string::npos);
    EXPECT_EQ(environment.find(kPassword), std::string::npos);
}

// Each answer is typed after its prompt has appeared. Typed before that, the password could still
// be echoed by the terminal, because the program turns the echo off itself.
TEST(NkHostTest, PromptsForThePasswordOnATerminalWithoutEcho) {
    HostFolder folder;
    TerminalProgram program(folder.with({"encrypt"}));
    std::string shown;
    ASSERT_TRUE(program.readUntil("Password: ", shown)) << shown;
    program.type(kPassword + "\n");
    ASSERT_TRUE(program.readUntil("(end with Ctrl-D):", shown)) << shown;
    // Ctrl-D ends the input when it is typed at the start of a line, so it follows the line break.
    program.type("Fahrbahnplatte\n\x04");
    EXPECT_EQ(program.finish(shown), 0) << shown;
    // Everything the terminal showed is collected in shown, so an echoed password would be found
    // here whenever it appeared.
    EXPECT_EQ(shown.find(kPassword), std::string::npos) << shown;

    std::smatch textForm;
    // The terminal turns each line break into \r\n, and the result is the last line shown. The
    // group leaves out that ending so that the text form can be passed on as it is.
    ASSERT_TRUE(std::regex_search(shown, textForm, std::regex("\n(([ 0-9a-f][0-9a-f])+)\r\n$")))
        << shown;
    ProgramResult decrypted = runProgram(
        folder.with({"decrypt", "--password-file", folder.passwordFile}), textForm[1].str());
    EXPECT_EQ(decrypted.out, "Fahrbahnplatte\n");
}

// Echo is a setting of the terminal and outlives the program. If the program ended at the prompt
// without putting it back, the user's shell would go on without showing what is typed.
TEST(NkHostTest, EchoComesBackWhenTheProgramIsInterruptedAtThePasswordPrompt) {
    HostFolder folder;
    TerminalProgram program(folder.with({"encrypt"}));
    std::string shown;
    ASSERT_TRUE(program.readUntil("Password: ", shown)) << shown;
    EXPECT_FALSE(program.echoes());
    program.type("\x03");
    // Waits for a NUL character that is not expected in the output, so false means that the output
    // came to its end. The echo may be checked after that and not earlier, as the program could
    // still be running.
    EXPECT_FALSE(program.readUntil(std::string(1, '\0'), shown)) << "the program ended";
    EXPECT_TRUE(program.echoes());
    EXPECT_NE(program.finish(shown), 0);
}

// One file is replaced in each case, and named is the file the message must blame for it.
struct RefusalCase {
    const char* name;
    std::string station;  // empty: the sample
    std::string user;     // empty: the sample
    std::string named;
};

TEST(NkHostTest, RefusedSettingsFileLeavesEveryFileUntouched) {
    std::string station = TempDir::read(sample("station.xml"));
    std::string user = TempDir::read(sample("user.xml"));
    const std::vector<RefusalCase> cases = {
        {"truncated station file", station.substr(0, station.size() / 2), "", "station.xml"},
        {"station file of another format", "[STATION]\nkey=value\n", "", "station.xml"},
        {"truncated user file without backup", "", user.substr(0, user.size() / 2), "user.xml"},
        {"user file with station settings", "", station, "user.xml"},
    };
    for (const RefusalCase& refusal : cases) {
        HostFolder folder;
        if (!refusal.station.empty()) folder.dir.write("station.xml", refusal.station);
        if (!refusal.user.empty()) folder.dir.write("user.xml", refusal.user);
        std::map<std::string, std::string> before = folder.dir.contents();
        // One command shows the settings and the other merely needs them loaded; both must stop at
        // the refused file. The text on standard input must then produce no output.
        for (const std::vector<std::string>& command :
             {std::vector<std::string>{"settings"},
              std::vector<std::string>{"encrypt", "--password-file", folder.passwordFile}}) {
            ProgramResult result = runProgram(folder.with(command), "text\n");
            EXPECT_EQ(result.exitStatus, 2) << refusal.name;
            EXPECT_TRUE(isOneSentence(result.err)) << result.err;
            EXPECT_NE(result.err.find(refusal.named), std::string::npos) << result.err;
            EXPECT_EQ(result.out, "") << refusal.name;
        }
        EXPECT_EQ(folder.dir.contents(), before) << refusal.name;
    }
}

// The damaged user file of a folder, with the sample as its backup.
std::string damageUserFile(const HostFolder& folder) {
    // The first 200 bytes of the file, which is then no longer complete XML.
    std::string damaged = TempDir::read(folder.user).substr(0, 200);
    // The backup has to be written before user.xml is overwritten, since it is copied from there.
    folder.dir.write("user.xml.bak", TempDir::read(folder.user));
    folder.dir.write("user.xml", damaged);
    return damaged;
}

// Each command must succeed with the backup's settings, say in one sentence which file it used and
// leave the damaged file where it is. Repairing is left to the commands that save.
TEST(NkHostTest, CommandsThatOnlyReadUseTheBackupOfADamagedUserFileAndChangeNoFile) {
    HostFolder folder;
    damageUserFile(folder);
    std::map<std::string, std::string> before = folder.dir.contents();
    const std::vector<std::vector<std::string>> commands = {
        {"show"},
        {"settings", "USER.SYSTEM.GUI.HELP"},
        {"menu-item", "ViewZoomIn", "--view-open"},
        {"--base", kSamples, "help", "main"},
        {"recent", "list"},
        {"recent", "menu"},
    };
    for (const std::vector<std::string>& command : commands) {
        ProgramResult result = runProgram(folder.with(command));
        EXPECT_EQ(result.exitStatus, 0) << command.front() << ": " << result.err;
        EXPECT_TRUE(isOneSentence(result.err)) << result.err;
        EXPECT_NE(result.err.find("user.xml.bak is used in its place"), std::string::npos)
            << result.err;
        EXPECT_EQ(folder.dir.contents(), before) << command.front();
    }
    ProgramResult shown = runProgram(folder.with({"settings", "USER.SYSTEM.GUI.HELP"}));
    EXPECT_NE(shown.out.find("MAIN_FILE_NAME[0] = EngDesk"), std::string::npos) << shown.out;

    ProgramResult check = runProgram(folder.with({"check"}));
    // For check the damage is itself a finding, so it ends with status 1 where the other reading
    // commands end with 0.
    EXPECT_EQ(check.exitStatus, 1);
    EXPECT_TRUE(std::regex_search(check.out, std::regex("^" + folder.user +
                                                        ":[0-9]+:[0-9]+: "
                                                        "the user file is not a valid")))
        << check.out;
    ProgramResult json = runProgram(folder.with({"check", "--json"}));
    // The damage is expected as the first finding, with the position as numbers and not as part of
    // a text.
    nlohmann::json damage = nlohmann::json::parse(json.out)["findings"][0];
    EXPECT_EQ(damage["file"], folder.user);
    EXPECT_TRUE(damage["line"].is_number() && damage["column"].is_number()) << damage;
    EXPECT_EQ(folder.dir.contents(), before);
}

// Follows the repair through one run: the damaged text is set aside unchanged, the backup still
// holds the sample that was loaded, and the user file holds the sample's settings with the opened
// project added.
TEST(NkHostTest, ACommandThatSavesRepairsADamagedUserFileAndSaysSo) {
    HostFolder folder;
    std::string damaged = damageUserFile(folder);
    ProgramResult result = runProgram(folder.with({"recent", "open", "/work/Weir.prj"}));
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_TRUE(isOneSentence(result.err)) << result.err;
    EXPECT_NE(result.err.find("user.xml.damaged"), std::string::npos) << result.err;
    EXPECT_EQ(TempDir::read(folder.dir.file("user.xml.damaged")), damaged);
    EXPECT_EQ(TempDir::read(folder.dir.file("user.xml.bak")), TempDir::read(sample("user.xml")));
    EXPECT_NE(TempDir::read(folder.user).find("/work/Weir.prj"), std::string::npos);

    // A second run tells a lasting repair from one made in memory: it must have nothing to report.
    ProgramResult again = runProgram(folder.with({"settings"}));
    EXPECT_EQ(again.exitStatus, 0);
    EXPECT_EQ(again.err, "") << "the user file was repaired";
}

struct ShellCase {
    std::string line;
    int exitStatus;
    const char* err;  // what standard error must hold; empty: nothing at all
};

TEST(NkHostTest, OutputThatCannotBeWrittenIsAnErrorAndAClosedPipeIsQuiet) {
    // Files given, so that no sentence names the bundled ones.
    const std::string host = "\"$NKHOST\" --station '" + sample("station.xml") + "' --user '" +
                             sample("user.xml") + "' ";
    // Writing to /dev/full fails as on a full disk, and >&- starts the program with its output
    // closed. In the pipe the shell gives the status of true, so that case tests the silence and
    // not the program's own status.
    const std::vector<ShellCase> cases = {
        {host + "show >/dev/full", 1, "cannot write to standard output: No space left"},
        {host + "show >&-", 1, "cannot write to standard output: Bad file descriptor"},
        {host + "show | true", 0, ""},
        {host + "settings >/dev/null", 0, ""},
    };
    for (const ShellCase& line : cases) {
        ProgramResult result = runShell(line.line);
        EXPECT_EQ(result.exitStatus, line.exitStatus) << line.line << ": " << result.err;
        // An empty text would be found in any message, so silence needs a comparison of its own.
        if (*line.err == '\0') {
            EXPECT_EQ(result.err, "") << line.line;
            continue;
        }
        EXPECT_TRUE(isOneSentence(result.err)) << line.line << ": " << result.err;
        EXPECT_NE(result.err.find(line.err), std::string::npos) << line.line << ": " << result.err;
    }
}

// Gives the same user file through a FIFO, through standard input and through an inherited
// descriptor. None of them can be read a second time, so the program must keep what it read first.
TEST(NkHostTest, FilesThatCanBeReadOnlyOnceAreReadOnce) {
    HostFolder folder;
    std::string fifo = folder.dir.file("user.fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string user = TempDir::read(folder.user);
    // Opening a FIFO for writing waits until somebody opens it for reading, so this runs in a
    // thread of its own while the program below is the reader.
    std::thread writer([&] { std::ofstream(fifo, std::ios::binary) << user; });
    ProgramResult fromFifo =
        runProgram({"--station", folder.station, "--user", fifo, "settings", "USER.SYSTEM.GUI"});
    writer.join();
    EXPECT_EQ(fromFifo.exitStatus, 0) << fromFifo.err;
    EXPECT_NE(fromFifo.out.find("LAST_PROJECTS_COUNT"), std::string::npos);

    ProgramResult fromInput = runProgram(
        {"--station", folder.station, "--user", "-", "settings", "USER.SYSTEM.GUI"}, user);
    EXPECT_EQ(fromInput.exitStatus, 0) << fromInput.err;
    EXPECT_EQ(fromInput.out, fromFifo.out);

    // The shell makes its own standard input available as descriptor 3, and the program opens it
    // by path as if it were a file.
    ProgramResult fromPipe = runShell("\"$NKHOST\" --station '" + folder.station +
                                          "' --user /dev/fd/3 settings USER.SYSTEM.GUI 3<&0",
                                      user);
    EXPECT_EQ(fromPipe.exitStatus, 0) << fromPipe.err;
    EXPECT_EQ(fromPipe.out, fromFifo.out);
}

TEST(NkHostTest, StandardInputAndPipesAreRefusedWhereTheyCannotServe) {
    HostFolder folder;
    std::string fifo = folder.dir.file("user.fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string& station = folder.station;
    const std::string& user = folder.user;
    const std::string& password = folder.passwordFile;
    // Three reasons to refuse: a command that saves needs a regular file to replace, encrypt and
    // decrypt take their text from standard input, and one input cannot give two files. The FIFO
    // has no writer, so the program must look at its kind before opening it for reading, or it
    // would wait forever.
    const std::vector<UsageCase> cases = {
        {{"--station", station, "--user", "-", "recent", "open", "/p.prj"}, "not a regular file"},
        {{"--station", station, "--user", fifo, "recent", "open", "/p.prj"}, "not a regular file"},
        {{"--station", station, "--user", "-", "encrypt", "--password-file", password},
         "standard input"},
        {{"--station", "-", "--user", user, "decrypt", "--password-file", password},
         "standard input"},
        {{"--station", "-", "--user", "-", "settings"}, "both"},
    };
    for (const UsageCase& usage : cases) {
        ProgramResult result = runProgram(usage.arguments, "text\n");
        EXPECT_EQ(result.exitStatus, 2) << usage.named << ": " << result.err;
        EXPECT_TRUE(isOneSentence(result.err)) << result.err;
        EXPECT_NE(result.err.find(usage.named), std::string::npos) << result.err;
    }
}

// The message is compared in full, and an empty one means that no bundled file may be taken.
// userSettings tells whether the output must hold settings of the user file.
struct BundledCase {
    std::vector<std::string> arguments;
    std::string err;  // exactly
    bool userSettings;
};

// A missing station file is always made up for by the bundled one, but a user file is added just
// when neither was given. With --station alone there is no user file, so someone's own station is
// not mixed with the sample user.
TEST(NkHostTest, BundledSamplesStandInOnlyForFilesNotGivenAndAreNamed) {
    HostFolder folder;
    const std::string named = "nkhost: using the bundled station file " + sample("station.xml");
    const std::vector<BundledCase> cases = {
        {{"settings"}, named + " and user file " + sample("user.xml") + ".\n", true},
        {{"--user", folder.user, "settings"}, named + ".\n", true},
        {{"settings", "--station", folder.station}, "", false},
        {{"--station", folder.station, "--user", folder.user, "settings"}, "", true},
    };
    for (const BundledCase& bundled : cases) {
        ProgramResult result = runProgram(bundled.arguments);
        EXPECT_EQ(result.exitStatus, 0) << result.err;
        EXPECT_EQ(result.err, bundled.err);
        // Looking for the line break as well is enough, because the station's settings come first
        // and a USER line is therefore not the first line.
        EXPECT_EQ(result.out.find("\nUSER.") != std::string::npos, bundled.userSettings)
            << bundled.arguments.front() << " " << bundled.arguments.back();
        EXPECT_EQ(result.out.rfind("STATION.", 0), 0u) << result.out.substr(0, 200);
    }
    ProgramResult quiet = runProgram({"check", "--quiet"});
    EXPECT_EQ(quiet.exitStatus, 0);
    EXPECT_EQ(quiet.err, "") << "--quiet leaves out which files were taken";
}

TEST(NkHostTest, AStationFileAloneIsCheckedWithoutUserFindings) {
    ProgramResult good = runProgram({"--station", sample("station.xml"), "check"});
    EXPECT_EQ(good.exitStatus, 0) << good.out;
    EXPECT_EQ(good.out, "No mistakes found.\n");
    // The broken station file has a mistake of its own to report. No finding may mention USER,
    // since the user file was left out on purpose and is not missing.
    ProgramResult broken = runProgram({"--station", sample("broken/station.xml"), "check"});
    EXPECT_EQ(broken.exitStatus, 1);
    EXPECT_NE(broken.out.find("STATION.SYSTEM.HideMenuItem"), std::string::npos) << broken.out;
    EXPECT_EQ(broken.out.find("USER."), std::string::npos) << broken.out;
}

// With --station alone these commands must say what they need the user file for, saving or
// reading, and not fall back on the bundled one.
TEST(NkHostTest, CommandsThatNeedTheUserFileRefuseAStationFileAlone) {
    HostFolder folder;
    std::map<std::string, std::string> before = folder.dir.contents();
    const std::vector<UsageCase> cases = {
        {{"recent", "open", "/p.prj"}, "nkhost recent open saves the user file"},
        {{"recent", "pages", "/p.prj", "Model"}, "nkhost recent pages saves the user file"},
        {{"recent", "list"}, "nkhost recent list reads the user file"},
        {{"recent", "menu", "--json"}, "nkhost recent menu reads the user file"},
        {{"help", "error", "0004711"}, "nkhost help error reads the user file"},
        {{"serve"}, "nkhost serve reads the user file"},
        {{"settings", "USER.SYSTEM"}, "no node USER.SYSTEM (with --station alone no user file"},
    };
    for (const UsageCase& usage : cases) {
        std::vector<std::string> arguments = {"--station", folder.station};
        arguments.insert(arguments.end(), usage.arguments.begin(), usage.arguments.end());
        ProgramResult result = runProgram(arguments);
        EXPECT_EQ(result.exitStatus, 2) << usage.named << ": " << result.err;
        EXPECT_TRUE(isOneSentence(result.err)) << result.err;
        EXPECT_NE(result.err.find(usage.named), std::string::npos) << result.err;
        EXPECT_EQ(result.out, "");
    }
    EXPECT_EQ(folder.dir.contents(), before);
    // The hint about --station alone belongs where leaving out the user file explains the missing
    // node. It must not appear when a user file was given or when the name asked for lies under
    // STATION.
    for (const std::vector<std::string>& missing :
         {folder.with({"settings", "USER.Nothing"}),
          std::vector<std::string>{"--station", folder.station, "settings", "STATION.Nothing"}}) {
        ProgramResult result = runProgram(missing);
        EXPECT_EQ(result.exitStatus, 2);
        EXPECT_EQ(result.err.find("--station alone"), std::string::npos) << result.err;
    }

    // An overview that includes the recent projects does not need the user file: it succeeds and
    // gives an empty list, where recent list is refused.
    ProgramResult shown = runProgram({"--station", folder.station, "show", "recent", "--json"});
    EXPECT_EQ(shown.exitStatus, 0) << shown.err;
    EXPECT_EQ(nlohmann::json::parse(shown.out)["recentProjects"]["projects"],
              nlohmann::json::array());
}

TEST(NkHostTest, SettingsViewShowsTheStoreAsTextAndJson) {
    HostFolder folder;
    // value16 holds four hexadecimal digits a character: 001b is the escape character and the
    // other four are [31m, which together would turn a terminal's text red. The second value has a
    // tab, and Count has 4294967295, the largest number of 32 bits without sign.
    folder.dir.write("user.xml",
                     "<settings><node name=\"USER\"><setting name=\"Note\" type=\"DS_STRING\">"
                     "<value16>001b005b00330031006d</value16><value>a\tb</value></setting>"
                     "<node name=\"N\"><setting name=\"Count\" type=\"DS_UINT\"><value>42</value>"
                     "<value>4294967295</value></setting><setting name=\"Digits\" "
                     "type=\"DS_STRING\"><value>0042</value></setting></node></node></settings>");
    ProgramResult text = runProgram(folder.with({"settings", "USER"}));
    EXPECT_EQ(text.exitStatus, 0);
    // Each value has its own line with its index, so a setting with two values appears as [0] and
    // [1]. The number 42 and the text 0042 look alike here; the JSON below tells them apart.
    EXPECT_EQ(text.out,
              "USER.Note[0] = \\u001b[31m\nUSER.Note[1] = a\\tb\nUSER.N.Count[0] = 42\n"
              "USER.N.Count[1] = 4294967295\nUSER.N.Digits[0] = 0042\n")
        << "control characters do not reach the terminal";

    ProgramResult json = runProgram(folder.with({"settings", "--json"}));
    // Ends the test on failure, because parsing output that is not JSON would throw.
    ASSERT_EQ(json.exitStatus, 0);
    nlohmann::json settings = nlohmann::json::parse(json.out);
    // After parsing, the strings still contain a backslash and the letters behind it. The escaping
    // is part of the value, so a reader of the JSON gets the visible form and not the control
    // character.
    EXPECT_EQ(settings["USER.Note"], nlohmann::json::array({"\\u001b[31m", "a\\tb"}))
        << "JSON carries the text as the terminal shows it";
    EXPECT_EQ(settings["USER.N.Count"], nlohmann::json::array({42, 4294967295u}))
        << "the values of a number setting are numbers";
    // Turned into a number, this would come out as 42 and lose its zeros, so the type of the
    // setting decides and not the look of its value.
    EXPECT_EQ(settings["USER.N.Digits"], nlohmann::json::array({"0042"}))
        << "a text of digits stays the text the file holds";
    EXPECT_EQ(settings["STATION.NKTools.UsedActions.32790"],
              nlohmann::json::array({"XGedStartInteractionAction /Name:Draw /Mode:2"}));
}

}  // namespace
