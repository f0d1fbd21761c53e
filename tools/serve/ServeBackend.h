#pragma once

#include <string>

#include <nlohmann/json.hpp>

/// What the server module and the host program share: the module speaks HTTP and checks every
/// request; the host program, through ServeBackend, is the only one that calls the library.
namespace serve {

using Json = nlohmann::ordered_json;

/// An answer of the host: the HTTP status and the JSON body ({"error": "..."} unless 200).
struct Answer {
    int status = 200;
    Json body;
};

/// The host's side of the page, called on the server's one thread.
class Backend {
  public:
    virtual ~Backend() = default;
    /// The configuration as `show --json` gives it, with fileMenu, shortTexts and files; reloads
    /// the store first when the files changed on disk since it loaded them.
    virtual Answer state() = 0;
    /// {"station": FP, "user": FP or null}: the fingerprints of the files on disk now.
    virtual Json version() = 0;
    /// One edit: route is the path below /api/ ("category", "recent/clear" ...), body a JSON
    /// object. Success: 200 with {"ok": true, "state": ...}.
    virtual Answer change(const std::string& route, const Json& body) = 0;
};

/// How `serve` was started.
struct Settings {
    /// 0: a free port.
    unsigned port = 0;
    bool edit = false;
    bool open = false;
};

/// The routes of changes, below /api/.
inline const char* const kChangeRoutes[] = {"category", "used-action", "project", "recent/remove",
                                            "recent/clear"};

/// The module's one exported function: serves until SIGINT or SIGTERM; the exit status.
using Run = int (*)(const Settings& settings, Backend& backend);
inline constexpr char kRunSymbol[] = "nkServeRun";
inline constexpr char kModuleFile[] = "libnkserve.so";

}  // namespace serve
