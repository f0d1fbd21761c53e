#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

/// Between the default HTML Help and the help viewer library (htmlhelp/), which reads compiled help
/// files. The viewer is loaded only when help is asked for, so a host that never shows help does
/// not load the container library. Names are bytes, texts UTF-8.
namespace help_viewer {

enum class Kind { topic, context, keyword, search };

struct Request {
    std::string file;
    /// After "::": a page of the file; none for the window's default topic.
    std::optional<std::string> topic;
    /// After ">": a window type; none for the file's default window.
    std::optional<std::string> windowType;
    Kind kind = Kind::topic;
    std::uint32_t contextId = 0;
    /// Keywords separated by ";".
    std::string keywords;
    bool indexOnFail = false;
};

struct Shown {
    bool opened = false;
    /// The window type as the file names it; empty for a file without window types.
    std::string windowType;
    /// False for a window type asked for that the file does not define: HTML Help shows the page
    /// in that type only when a file opened before defined it.
    bool windowTypeDefined = true;
    std::string caption;
    std::string title;
    /// The extracted page in the cache folder.
    std::string page;
    /// One sentence for each thing that failed or was refused.
    std::vector<std::string> notes;
};

/// The viewer's library and the function it exports, of type Entry.
constexpr const char* kLibrary = "libnkhtmlhelp.so";
constexpr const char* kEntry = "nk_help_viewer_show";
using Entry = void (*)(const Request& request, Shown& shown);

}  // namespace help_viewer
