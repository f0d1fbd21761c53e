// The default HTML Help: requests go to the help viewer library, loaded on the first request;
// the windows, one per window type, live here.
#include <dlfcn.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <map>

#include "HelpViewer.h"
#include "NeverDestroyed.h"
#include "WinApi.h"
#include "WinHandlers.h"
#include "WinModel.h"

// Answers HTML Help requests by splitting the file argument into its parts, letting the viewer
// library extract the page, and then recording that page against a window. viewHelp drives the
// steps: readRequest, entry, the viewer's function, windowOf, and last openInBrowser. One Viewer
// object holds the state they share: the loaded function, the trace handler, and the windows,
// captions and topics gathered so far. Failures do not throw here; they go to the trace handler as
// sentences, and the caller gets a null window.
extern char** environ;

namespace {

struct Viewer {
    help_viewer::Entry entry = nullptr;
    // Set once loading has failed; being non-empty, it also stops entry from trying again.
    std::string failure;
    bool opensBrowser = false;
    HtmlHelpTraceHandler trace;
    // By the window type's name in lower case: its window and the caption its file gave it.
    std::map<std::wstring, HWND> windows;
    std::map<std::wstring, std::wstring> captions;
    // Entries stay after their window is gone, so GetHtmlHelpTopic also checks that the handle is
    // still a window.
    std::map<HWND, HtmlHelpTopic> topics;
};

Viewer& viewer() {
    static NeverDestroyed<Viewer> instance;
    return instance.get();
}

void trace(const std::string& sentence) {
    if (viewer().trace) viewer().trace(sentence);
}

// Loaded once and kept, as the HTML Help control stays loaded.
help_viewer::Entry entry() {
    Viewer& state = viewer();
    // Either result is final: after a failed load, later requests trace the same sentence without
    // another dlopen.
    if (state.entry || !state.failure.empty()) return state.entry;
    std::string path = win_model::platformDirectory() + "/" + help_viewer::kLibrary;
    // RTLD_NOW makes unresolved symbols fail here, where it can be reported, rather than in the
    // middle of a help request.
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    void* symbol = library ? dlsym(library, help_viewer::kEntry) : nullptr;
    state.entry = reinterpret_cast<help_viewer::Entry>(symbol);
    if (!state.entry) state.failure = "the help viewer " + path + " cannot be loaded";
    return state.entry;
}

// The request as the viewer reads it; false for a command or record it does not take.
bool readRequest(LPCWSTR file, UINT command, DWORD_PTR data, help_viewer::Request& request) {
    std::wstring name = file;
    // The window type is cut off first so that it does not end up in the topic:
    // "app.chm::/intro.htm>main" gives the type "main", then the topic "/intro.htm", and leaves
    // "app.chm" as the file.
    std::size_t suffix = name.find(L'>');
    if (suffix != std::wstring::npos) {
        // ">" alone names no window type: the file's default window.
        if (suffix + 1 < name.size()) request.windowType = win_model::utf8(name.substr(suffix + 1));
        name.erase(suffix);
    }
    std::size_t topic = name.find(L"::");
    if (topic != std::wstring::npos) {
        request.topic = win_model::utf8(name.substr(topic + 2));
        name.erase(topic);
    }
    request.file = win_model::fileName(name);
    switch (command) {
        case HH_DISPLAY_TOPIC:
            request.kind = help_viewer::Kind::topic;
            return true;
        case HH_HELP_CONTEXT:
            request.kind = help_viewer::Kind::context;
            // For this command data is the context number itself, not a pointer to a record.
            request.contextId = static_cast<std::uint32_t>(data);
            return true;
        case HH_KEYWORD_LOOKUP: {
            const auto* link = reinterpret_cast<const HH_AKLINK*>(data);
            if (!link || !link->pszKeywords || !*link->pszKeywords) return false;
            request.kind = help_viewer::Kind::keyword;
            request.keywords = win_model::utf8(link->pszKeywords);
            request.indexOnFail = link->fIndexOnFail != FALSE;
            return true;
        }
        case HH_DISPLAY_SEARCH:
            request.kind = help_viewer::Kind::search;
            // The search record only has to be there; none of its fields is read.
            return data != 0;
        default:
            return false;
    }
}

bool displayPresent() {
    // A variable that is set but empty counts as no display.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value && *value) return true;
    }
    return false;
}

// The page is one argument; no shell reads it.
void openInBrowser(const std::string& page) {
    if (!viewer().opensBrowser || !displayPresent()) return;
    std::string program = "xdg-open";
    // The argument array must hold writable char pointers and end with null, hence the cast and
    // the local string for the program name.
    char* arguments[] = {program.data(), const_cast<char*>(page.c_str()), nullptr};
    pid_t child = 0;
    if (posix_spawnp(&child, program.c_str(), nullptr, nullptr, arguments, environ) != 0) {
        trace(page + ": the desktop's browser cannot be started (xdg-open)");
        return;
    }
    int status = 0;
    // Collects the child so that it does not stay behind as a zombie; the caller is held until
    // xdg-open exits, and its exit status is not looked at.
    waitpid(child, &status, 0);
}

// Folds A to Z only, so the map keys do not depend on the locale.
std::wstring lowerAscii(std::wstring text) {
    for (wchar_t& c : text)
        if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
    return text;
}

// The window of the shown page's type; null for a type that no file opened so far defines.
HWND windowOf(const help_viewer::Shown& shown, const std::string& file) {
    std::wstring type = lowerAscii(win_model::fromUtf8(shown.windowType));
    Viewer& state = viewer();
    // A file that defines the type sets its caption anew; a file that does not may reuse the type
    // with the caption an earlier file left here.
    if (shown.windowTypeDefined) {
        state.captions[type] = win_model::fromUtf8(shown.caption);
    } else if (!state.captions.count(type)) {
        trace(file + " defines no window type \"" + shown.windowType + "\", nor did a file before");
        return nullptr;
    }
    // A reference into the map, so the assignment below stores the new handle. A type seen for the
    // first time starts as null and a closed window is no longer valid; both get a new window.
    HWND& window = state.windows[type];
    const std::wstring& caption = state.captions[type];
    if (!IsWindow(window)) window = win_model::createWindow(caption, nullptr, true, nullptr);
    // A window that was kept may still show the caption of the file before.
    SetWindowTextW(window, caption.c_str());
    state.topics[window] = HtmlHelpTopic{win_model::fromUtf8(shown.title), shown.page};
    return window;
}

}  // namespace

HWND win_model::viewHelp(HWND, LPCWSTR file, UINT command, DWORD_PTR data) {
    help_viewer::Request request;
    // The null test has to come first, because readRequest builds a string from file.
    if (!file || !readRequest(file, command, data, request)) return nullptr;
    help_viewer::Entry show = entry();
    if (!show) {
        trace(viewer().failure);
        return nullptr;
    }
    help_viewer::Shown shown;
    show(request, shown);
    // Notes are passed on before the result is tested, so a request that opened nothing still gets
    // its reasons traced.
    for (const std::string& note : shown.notes) trace(note);
    if (!shown.opened) return nullptr;
    HWND window = windowOf(shown, request.file);
    if (window) openInBrowser(shown.page);
    return window;
}

bool GetHtmlHelpTopic(HWND window, HtmlHelpTopic& topic) {
    auto found = viewer().topics.find(window);
    if (found == viewer().topics.end() || !IsWindow(window)) return false;
    topic = found->second;
    return true;
}

void SetHtmlHelpOpensBrowser(bool opens) {
    viewer().opensBrowser = opens;
}

// An empty handler turns tracing off, since trace tests it before each call.
HtmlHelpTraceHandler SetHtmlHelpTraceHandler(HtmlHelpTraceHandler handler) {
    HtmlHelpTraceHandler previous = std::move(viewer().trace);
    viewer().trace = std::move(handler);
    return previous;
}
