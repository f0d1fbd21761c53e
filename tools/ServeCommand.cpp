// serve: the configuration as a local web page. The server module, loaded only here, speaks HTTP;
// PageBackend answers it from the library.
#include <dlfcn.h>

#include <filesystem>
#include <memory>
#include <string>

#include "Commands.h"
#include "HostError.h"
#include "HostProcess.h"
#include "PageBackend.h"
#include "WinApi.h"
#include "serve/ServeBackend.h"

namespace {

struct ServeOptions {
    unsigned port = 0;
    bool edit = false;
    bool open = false;
};

// The module lies beside the libraries. It is looked for there by its full name: the program's
// run path does not reach dlopen when a sanitizer's runtime stands between them.
std::string moduleFile() {
    Dl_info info{};
    if (!::dladdr(reinterpret_cast<void*>(&LoadLibraryW), &info) || !info.dli_fname)
        return serve::kModuleFile;
    return (std::filesystem::path(info.dli_fname).parent_path() / serve::kModuleFile).string();
}

int runServe(HostProcess& host, const ServeOptions& options) {
    void* module = ::dlopen(moduleFile().c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module)
        throw HostError(kExitFailed, std::string("cannot load the server module: ") + ::dlerror());
    auto run = reinterpret_cast<serve::Run>(::dlsym(module, serve::kRunSymbol));
    if (!run) {
        ::dlclose(module);
        throw HostError(kExitFailed, std::string("the server module has no ") + serve::kRunSymbol);
    }
    host.catalogue();
    PageBackend backend(host);
    int status = run(serve::Settings{options.port, options.edit, options.open}, backend);
    ::dlclose(module);
    return status;
}

// The page draws the recent projects and help settings, which only the user file holds.
constexpr FileUse kReadsUserFile = file_use::readsUserFile();

void addServeCommand(CLI::App& program, CommandSet& commands) {
    auto options = std::make_shared<ServeOptions>();
    CLI::App* command = commands.add(
        program, kServeCommand.name, kServeCommand.description,
        [options](HostProcess& host) { return runServe(host, *options); }, kReadsUserFile);
    command->add_option("--port", options->port, "The port (default: a free one)")
        ->option_text("N")
        ->check(CLI::Range(0, 65535));
    command->add_flag("--edit", options->edit, "Let the page change the files");
    command->add_flag("--open", options->open, "Open the page in the browser (xdg-open)");
}

}  // namespace

const ProgramCommand kServeCommand = {
    "serve",
    "Serve the configuration as a web page on the loopback address, and print its address "
    "with a random token. With --edit the page changes the files: action categories and "
    "used actions in the station file, the recent projects in the user file.",
    addServeCommand};
