// help: one help request of the host, with each HTML Help call and message box it made, then the
// page it showed. The info mode's questions are asked on the terminal.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

#include "Commands.h"
#include "HelpCalls.h"
#include "HelpRequests.h"
#include "HostError.h"
#include "HostProcess.h"
#include "Printable.h"
#include "WinApi.h"

namespace {

// Registers the help command and its subcommands, whose callbacks read their arguments from one
// shared HelpOptions and hand a request to runRequest. runRequest makes the request while a
// HelpCalls object listens, gathers what it showed in an Outcome, and prints that as text or JSON.
// As text, the calls are printed while the request runs; with --json they are kept until it is
// over. The exit code tells whether a topic was found in the window of the last HTML Help call.
struct HelpOptions {
    std::string argument;
    std::string file;
    bool json = false;
    bool open = false;
};

using Json = nlohmann::ordered_json;

// Every request opens the main help file first, which the user file's help settings name.
constexpr FileUse kReadsUserFile = file_use::readsUserFile();

// A number as C writes it: decimal, or hexadecimal after "0x".
unsigned long numberArgument(const std::string& text, const std::string& what) {
    // strtoul sets errno on overflow but does not clear it on success, so an older ERANGE would
    // make a good number look too large.
    errno = 0;
    char* end = nullptr;
    // Base 0 lets the prefix choose the base: "0x2711" gives 10001, "10" gives ten, and "010" is
    // octal as in C and gives 8.
    unsigned long value = std::strtoul(text.c_str(), &end, 0);
    // Empty text needs its own test, since strtoul then stops at the final null as it does after a
    // good number. A leading minus is refused because strtoul would accept it and wrap the value
    // round. Text left behind the digits, as in "12a", fails at *end. The upper limit keeps the
    // value within 32 bits, so the cast to DWORD in the context command loses nothing.
    if (text.empty() || text[0] == '-' || *end != '\0' || errno == ERANGE || value > 0xFFFFFFFFul)
        throw HostError(kExitUsage,
                        "the " + what + " " + printableFileName(text) + " is not a number");
    return value;
}

unsigned long mainCommand(const std::string& command) {
    // The command is empty when the optional COMMAND argument was left out.
    if (command.empty() || command == "topic") return HH_DISPLAY_TOPIC;
    if (command == "search") return HH_DISPLAY_SEARCH;
    return numberArgument(command, "HTML Help command");
}

ZString baseName(const HelpOptions& options) {
    return options.file.empty() ? help_requests::mainFileBaseName()
                                : ZString::fromFileName(options.file);
}

// What the request showed: the page in the window its own HTML Help call returned.
struct Outcome {
    // Filled only with --json; otherwise record has already printed the lines.
    std::vector<std::string> lines;
    HWND window = nullptr;
    // Unset when HTML Help returned no window or no topic was found for it; the command then ends
    // with kExitFailed.
    std::optional<HtmlHelpTopic> topic;
};

// Text goes out as it comes, so that a box's question is on the terminal before its answer.
void record(Outcome& outcome, const HelpOptions& options, const std::string& line) {
    if (options.json)
        outcome.lines.push_back(line);
    else
        std::printf("%s\n", line.c_str());
}

std::wstring windowText(HWND window) {
    // The extra unit is for the null GetWindowTextW writes, and the resize drops it again.
    // printJson calls this only for a window that is not null. Unlike HelpCalls::windowName it
    // adds no quotes.
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(
        GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

void printText(const Outcome& outcome) {
    std::printf("Help window: %s\n", HelpCalls::windowName(outcome.window).c_str());
    // Returns before the lines below, which read the topic and need it to be set.
    if (!outcome.topic) {
        std::printf("Nothing opened.\n");
        return;
    }
    std::printf("Topic: %s\n", quoted(ZString(outcome.topic->title)).c_str());
    std::printf("Page: %s\n", printable(ZString::fromFileName(outcome.topic->page)).c_str());
}

void printJson(const Outcome& outcome) {
    Json out = Json::object();
    out["calls"] = outcome.lines;
    // Every key is written in every case, with a JSON null where there is no window or topic, so a
    // reader can rely on the keys. ordered_json keeps them in the order they are set here.
    out["window"] = outcome.window ? Json(jsonText(ZString(windowText(outcome.window)))) : Json();
    out["opened"] = outcome.topic.has_value();
    out["title"] = outcome.topic ? Json(jsonText(ZString(outcome.topic->title))) : Json();
    out["page"] =
        outcome.topic ? Json(jsonText(ZString::fromFileName(outcome.topic->page))) : Json();
    std::printf("%s\n", out.dump(2).c_str());
}

template <typename Request>
int runRequest(const HelpOptions& options, Request request) {
    Outcome outcome;
    SetHtmlHelpOpensBrowser(options.open);
    {
        // The handlers are in place only inside this block: the request and the topic lookup must
        // happen here, while the result is printed after the former handlers are back.
        HelpCalls calls([&](const std::string& line) { record(outcome, options, line); },
                        [&](const ZString&, UINT type) {
                            std::fflush(stdout);
                            return HelpCalls::askOnTerminal(type);
                        },
                        HelpCalls::Pages::shown);
        outcome.window = request();
        HtmlHelpTopic topic;
        // The topic is looked up by the window that the last HTML Help call returned, not by the
        // value the request function gave back. That window is null when the request made no such
        // call.
        if (calls.lastWindow() && GetHtmlHelpTopic(calls.lastWindow(), topic))
            outcome.topic = topic;
    }
    if (options.json)
        printJson(outcome);
    else
        printText(outcome);
    return outcome.topic ? kExitOk : kExitFailed;
}

void addOutputOptions(CLI::App& command, HelpOptions& options) {
    command.add_flag("--json", options.json, "Print the same as a JSON object");
    command.add_flag("--open", options.open,
                     "Open the page in the desktop's browser when a display is present");
}

void addFileOption(CLI::App& command, HelpOptions& options) {
    command
        .add_option("--file", options.file,
                    "The base name of the help file (default: the main help file's)")
        ->option_text("BASE");
}

void addHelpCommands(CLI::App& program, CommandSet& commands) {
    CLI::App* help = program.add_subcommand(kHelpCommands.name, kHelpCommands.description);
    help->require_subcommand(1);
    // The callbacks run after this function has returned, so each holds a share of the options.
    // One object serves all the subcommands because require_subcommand(1) lets exactly one of them
    // run.
    auto options = std::make_shared<HelpOptions>();
    CLI::App* context = commands.add(
        *help, "context", "Context help for a control with the help context id ID.",
        [options](HostProcess& host) {
            // Converted before runRequest, so a bad id ends the command with a usage error before
            // any handler is replaced or request made.
            DWORD id = static_cast<DWORD>(numberArgument(options->argument, "help context id"));
            return runRequest(*options,
                              [&] { return help_requests::context(host, id, baseName(*options)); });
        },
        kReadsUserFile);
    context->add_option("ID", options->argument, "The help context id, e.g. 0x2711")->required();
    addFileOption(*context, *options);
    addOutputOptions(*context, *options);
    CLI::App* keyword = commands.add(
        *help, "keyword", "Help for the index keyword WORD.",
        [options](HostProcess& host) {
            return runRequest(*options, [&] {
                return help_requests::keyword(host, ZString::fromUtf8(options->argument),
                                              baseName(*options));
            });
        },
        kReadsUserFile);
    keyword->add_option("WORD", options->argument, "The index keyword")->required();
    addFileOption(*keyword, *options);
    addOutputOptions(*keyword, *options);
    CLI::App* main = commands.add(
        *help, "main", "The main help file with an HTML Help command.",
        [options](HostProcess&) {
            // The main request always goes to the main help file, so this subcommand has no --file
            // option.
            unsigned long command = mainCommand(options->argument);
            return runRequest(*options, [&] { return help_requests::main(command); });
        },
        kReadsUserFile);
    main->add_option("COMMAND", options->argument,
                     "topic (the default), search, or the command's number");
    addOutputOptions(*main, *options);
    CLI::App* topic = commands.add(
        *help, "topic", "A topic: a help file's base name, or BASE.chm::/page.htm.",
        [options](HostProcess&) {
            return runRequest(*options, [&] {
                // A topic names a file and is therefore read with fromFileName, whereas the
                // keyword and the error number are text and are read with fromUtf8.
                return help_requests::topic(ZString::fromFileName(options->argument));
            });
        },
        kReadsUserFile);
    topic->add_option("TOPIC", options->argument, "The topic")->required();
    addOutputOptions(*topic, *options);
    CLI::App* error = commands.add(
        *help, "error", "Help for a seven-character error number, through the help interface.",
        [options](HostProcess&) {
            return runRequest(*options, [&] {
                return help_requests::error(ZString::fromUtf8(options->argument));
            });
        },
        kReadsUserFile);
    error->add_option("NUMBER", options->argument, "The error number, e.g. S000101 or 0004711")
        ->required();
    addOutputOptions(*error, *options);
}

}  // namespace

const ProgramCommand kHelpCommands = {
    "help", "Make one help request and show the HTML Help calls and message boxes it made.",
    addHelpCommands};
