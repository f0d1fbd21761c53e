// nkhost serve over real HTTP on the loopback address: its checks of every request, its routes,
// the state it gives and each edit's way to the files on disk.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>

#include "HttpClient.h"
#include "ProgramRun.h"
#include "ServedProgram.h"
#include "TempDir.h"

namespace {

using Json = nlohmann::json;

// The paths come from macros that the build must define. Tests copy from kSamples and later
// compare against it, so nothing here may write to it.
const std::string kSamples = NKHOST_SAMPLE_DIR;
const std::string kBundled = NKHOST_BUNDLED_SAMPLE_DIR;
const std::string kPageDir = NKHOST_PAGE_DIR;
// Only used in a failure message; the limit itself is exercised by the body lengths in the test of
// what a change needs.
const std::string kMaxBodyNote = "16384";

// The samples copied into a fresh folder.
struct Files {
    // Each test gets its own copies, so it can edit them and still compare the result with the
    // untouched originals.
    Files() {
        station = dir.write("station.xml", TempDir::read(kSamples + "/station.xml"));
        user = dir.write("user.xml", TempDir::read(kSamples + "/user.xml"));
    }

    // Puts the file options in front of the command: with({"show", "--json"}) gives --station S
    // --user U show --json.
    std::vector<std::string> with(std::vector<std::string> arguments) const {
        arguments.insert(arguments.begin(), {"--station", station, "--user", user});
        return arguments;
    }

    // What `nkhost show --json` says of the files now.
    Json shown() const {
        // A separate run of the program reads the files from disk, so its answer does not depend
        // on what a running server holds in memory.
        ProgramResult show = runProgram(with({"show", "--json"}));
        EXPECT_EQ(show.exitStatus, 0) << show.err;
        return Json::parse(show.out);
    }

    TempDir dir;
    std::string station, user;
};

// A server and the requests a page of it sends.
class Page {
  public:
    // A port of 0 means that the server did not come up. A constructor cannot use ASSERT_NE, which
    // returns from the function, so the test goes on after this failure.
    explicit Page(std::vector<std::string> arguments) : server(std::move(arguments)) {
        EXPECT_NE(server.port(), 0u) << server.line();
    }

    std::string host() const { return "127.0.0.1:" + std::to_string(server.port()); }
    // Builds the cookie straight from the token, so a test need not visit the entry address first.
    std::string cookie() const { return "nk_session=" + server.token(); }

    // Reading needs only the Host and the session cookie; the Origin and the CSRF token are for
    // changes.
    HttpResponse get(const std::string& target) const {
        return send({"GET", target, {{"Host", host()}, {"Cookie", cookie()}}, "", true, {}});
    }

    HttpResponse send(const HttpRequest& request) const { return exchange(server.port(), request); }

    // Asking for the state has an effect: the server reloads the files and takes them as the view
    // this page has seen. Later changes are judged against that view.
    Json state() const {
        HttpResponse response = get("/api/state");
        EXPECT_EQ(response.status, 200) << response.body;
        return Json::parse(response.body);
    }

    // A change as the page sends it, with every header it needs.
    HttpRequest change(const std::string& route, const std::string& body) {
        // The first change fetches the state for its token and so also sets the view the server
        // compares with. Later changes reuse the token and leave that view alone, which the tests
        // of conflicting edits depend on.
        if (m_csrf.empty()) m_csrf = state()["csrf"];
        // The values follow the order of HttpRequest's fields: method, target, headers, body,
        // withLength, announcedLength.
        return {"POST",
                "/api/" + route,
                {{"Host", host()},
                 {"Cookie", cookie()},
                 {"Origin", "http://" + host()},
                 {"Content-Type", "application/json"},
                 {"X-CSRF-Token", m_csrf}},
                body,
                true,
                {}};
    }

    HttpResponse post(const std::string& route, const Json& body) {
        return send(change(route, body.dump()));
    }

    // Tests also call this for its effect alone, to fix the page's view of the files before
    // something else writes to them.
    const std::string& csrf() {
        if (m_csrf.empty()) m_csrf = state()["csrf"];
        return m_csrf;
    }

    ServedProgram server;

  private:
    // Empty until the first state is fetched, then kept for as long as the page lives; it is valid
    // only for this page's server.
    std::string m_csrf;
};

// Options go behind the command, giving --station S --user U serve --edit by default. Passing {}
// starts a server that cannot edit.
std::vector<std::string> served(const Files& files, std::vector<std::string> options = {"--edit"}) {
    std::vector<std::string> arguments = files.with({"serve"});
    arguments.insert(arguments.end(), options.begin(), options.end());
    return arguments;
}

// Matches the name exactly, including case, and removes the first match only. It returns at once
// because erasing invalidates the iterator; a name that is not there changes nothing.
void dropHeader(HttpRequest& request, const std::string& name) {
    for (auto at = request.headers.begin(); at != request.headers.end(); ++at)
        if (at->first == name) return (void)request.headers.erase(at);
}

// The new header goes to the end of the list, whether or not there was an old one to replace.
void setHeader(HttpRequest& request, const std::string& name, const std::string& value) {
    dropHeader(request, name);
    request.headers.push_back({name, value});
}

// Parsing without exceptions turns a body that is not JSON into a discarded value, which is no
// object. The fallback text starts with a bracket, so isOneSentence rejects it and the test fails
// with the body on show instead of throwing.
std::string errorOf(const HttpResponse& response) {
    Json body = Json::parse(response.body, nullptr, false);
    return body.is_object() && body.contains("error") && body["error"].is_string()
               ? body["error"].get<std::string>()
               : "(no error sentence: " + response.body + ")";
}

// The test for empty text comes first because back() and text[0] need a character. The cast is
// needed because isupper is undefined for negative char values.
bool isOneSentence(const std::string& text) {
    return !text.empty() && text.find('\n') == std::string::npos && text.back() == '.' &&
           std::isupper(static_cast<unsigned char>(text[0]));
}

TEST(ServeTest, TheTokenOfTheAddressBecomesTheSessionCookieAndOnlyItOpensThePage) {
    Files files;
    Page page(served(files, {}));
    const std::string token = page.server.token();
    // Sent without a cookie, so the token in the address is all that can earn the redirect.
    HttpResponse entry =
        page.send({"GET", "/?token=" + token, {{"Host", page.host()}}, "", true, {}});
    EXPECT_EQ(entry.status, 303);
    // Redirecting to the bare address takes the token out of what the browser shows and keeps in
    // its history.
    EXPECT_EQ(entry.header("location"), "/");
    // The whole value is compared, so the order of the attributes counts too. HttpOnly keeps
    // scripts from reading the cookie, and SameSite=Strict keeps it off requests that come from
    // other sites.
    EXPECT_EQ(entry.header("set-cookie"),
              "nk_session=" + token + "; HttpOnly; SameSite=Strict; Path=/");

    struct Case {
        const char* what;
        std::string target;
        std::string cookie;  // empty: none sent
        int status;
    };
    std::string other = token;
    // Swaps one character for one that is sure to differ, so the length stays right and only
    // comparing the content can tell the two tokens apart.
    other[10] = other[10] == 'a' ? 'b' : 'a';
    // The targets vary on purpose: the API, a page file and the start page all stand behind the
    // same check. A token in the query counts only on the start address, not on /api/state.
    const std::vector<Case> cases = {
        {"the session cookie", "/api/state", "nk_session=" + token, 200},
        {"no cookie", "/api/state", "", 403},
        {"a wrong token of the same length", "/api/state", "nk_session=" + other, 403},
        {"the token cut short", "/api/version", "nk_session=" + token.substr(0, 63), 403},
        {"the token made longer", "/app.js", "nk_session=" + token + "0", 403},
        {"another cookie's name", "/", "session=" + token, 403},
        {"the token in the query of another address", "/api/state?token=" + token, "", 403},
        {"a wrong token in the address", "/?token=" + other, "", 403},
    };
    for (const Case& c : cases) {
        HttpRequest request{"GET", c.target, {{"Host", page.host()}}, "", true, {}};
        if (!c.cookie.empty()) request.headers.push_back({"Cookie", c.cookie});
        HttpResponse response = page.send(request);
        EXPECT_EQ(response.status, c.status) << c.what;
        // Only the entry address hands out the cookie; an ordinary answer does not set it again,
        // even when the session is valid.
        EXPECT_EQ(response.header("set-cookie"), "") << c.what;
        if (c.status != 200) {
            EXPECT_TRUE(isOneSentence(errorOf(response))) << c.what;
        }
    }
}

TEST(ServeTest, TheHostHeaderMustBeTheLoopbackAddressAndPort) {
    Files files;
    Page page(served(files, {}));
    const std::string port = std::to_string(page.server.port());
    // Takes the next port number, except that 65535 goes to 1, since 65536 is no port.
    const std::string otherPort =
        std::to_string(page.server.port() == 65535 ? 1 : page.server.port() + 1);
    // The header must match one of two exact texts. A missing port, capitals or one more digit
    // (port 8080 sent as 80800) is refused, which rules out a comparison by prefix. Checking the
    // name matters because a foreign host name can resolve to the loopback address and so reach
    // this server from a browser.
    const std::vector<std::pair<std::string, int>> cases = {
        {"127.0.0.1:" + port, 200},
        {"localhost:" + port, 200},
        {"127.0.0.1:" + otherPort, 421},
        {"127.0.0.1", 421},
        {"localhost", 421},
        {"attacker.example:" + port, 421},
        {"localhost.attacker.example:" + port, 421},
        {"LOCALHOST:" + port, 421},
        {"127.0.0.1:" + port + "0", 421},
        {"[::1]:" + port, 421},
    };
    for (const auto& [host, status] : cases) {
        HttpResponse response = page.send(
            {"GET", "/api/version", {{"Host", host}, {"Cookie", page.cookie()}}, "", true, {}});
        EXPECT_EQ(response.status, status) << host;
        if (status == 421) {
            EXPECT_TRUE(isOneSentence(errorOf(response))) << host;
        }
    }
}

TEST(ServeTest, EveryAnswerCarriesTheSecurityHeaders) {
    Files files;
    Page page(served(files));
    // One answer of each kind: a page file, the state, the redirect, a missing session, a wrong
    // host, an unknown address and a change. The change sends an array where an object is needed,
    // so it is answered with an error and clears nothing.
    std::vector<HttpResponse> responses = {
        page.get("/"),
        page.get("/api/state"),
        page.send({"GET", "/?token=" + page.server.token(), {{"Host", page.host()}}, "", true, {}}),
        page.send({"GET", "/", {{"Host", page.host()}}, "", true, {}}),
        page.send({"GET", "/", {{"Host", "attacker.example"}}, "", true, {}}),
        page.get("/nothing"),
        page.send(page.change("recent/clear", "[]")),
    };
    for (const HttpResponse& response : responses) {
        // Names the failing answer by its status, as the checks below are the same for all of
        // them.
        SCOPED_TRACE(response.status);
        // Since default-src is 'none', whatever is not listed stays blocked. Scripts, styles,
        // images and requests may come from the server itself, inline scripts may not run, and no
        // other page may frame this one.
        EXPECT_EQ(
            response.header("content-security-policy"),
            "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self'; "
            "connect-src 'self'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'");
        EXPECT_EQ(response.header("x-content-type-options"), "nosniff");
        // Keeps the state, which carries the CSRF token, out of the browser's cache.
        EXPECT_EQ(response.header("cache-control"), "no-store");
        // Keeps the entry address with its token from being passed on in a Referer header.
        EXPECT_EQ(response.header("referrer-policy"), "no-referrer");
    }
}

TEST(ServeTest, ThePageFilesAreServedAsTheyAreWithTheirTypes) {
    Files files;
    Page page(served(files, {}));
    // A file whose extension is not listed here is still checked for its status and content, but
    // not for its type.
    const std::map<std::string, std::string> types = {
        {".html", "text/html; charset=utf-8"},
        {".js", "text/javascript; charset=utf-8"},
        {".css", "text/css; charset=utf-8"},
        {".svg", "image/svg+xml"},
        {".png", "image/png"},
        {".json", "application/json; charset=utf-8"},
    };
    EXPECT_EQ(page.get("/").body, TempDir::read(kPageDir + "/index.html"));
    // Walks the folder instead of a fixed list, so a new page file is covered without a change
    // here. The walk does not go into subfolders.
    for (const auto& entry : std::filesystem::directory_iterator(kPageDir)) {
        std::string name = entry.path().filename().string();
        HttpResponse response = page.get("/" + name);
        EXPECT_EQ(response.status, 200) << name;
        EXPECT_EQ(response.body, TempDir::read(entry.path().string())) << name;
        auto type = types.find(entry.path().extension().string());
        if (type != types.end()) {
            EXPECT_EQ(response.header("content-type"), type->second) << name;
        }
    }
}

TEST(ServeTest, UnknownAddressesAndWrongMethodsAreRefused) {
    Files files;
    Page page(served(files));
    struct Case {
        std::string method;
        std::string target;
        int status;
    };
    // A known address with the wrong method gives 405, an unknown one 404 whatever the method.
    // /api/recent is only the first part of real routes and counts as unknown, and the settings
    // files cannot be fetched by name.
    const std::vector<Case> cases = {
        {"GET", "/nothing", 404},      {"GET", "/api/nothing", 404},  {"GET", "/station.xml", 404},
        {"GET", "/api/category", 405}, {"PUT", "/api/state", 405},    {"DELETE", "/app.js", 405},
        {"POST", "/api/state", 405},   {"POST", "/api/nothing", 404}, {"POST", "/api/recent", 404},
    };
    for (const Case& c : cases) {
        // Starts from a complete, valid change, so only the method or the target can be the reason
        // for the refusal.
        HttpRequest request = page.change("recent/clear", "{}");
        request.method = c.method;
        request.target = c.target;
        HttpResponse response = page.send(request);
        EXPECT_EQ(response.status, c.status) << c.method << " " << c.target;
        EXPECT_TRUE(isOneSentence(errorOf(response))) << c.method << " " << c.target;
    }
    // A request that reached recent/clear by mistake would have emptied the list of projects in
    // this file.
    EXPECT_EQ(TempDir::read(files.user), TempDir::read(kSamples + "/user.xml"));
}

TEST(ServeTest, TheStateIsWhatShowGivesWithTheFileMenuShortTextsAndFiles) {
    Files files;
    Page page(served(files, {}));
    Json state = page.state();
    Json shown = files.shown();
    // Goes through the sections of show only, so the state may hold more. A section missing from
    // the state reads as null here and fails the comparison.
    for (const auto& [key, section] : shown.items()) EXPECT_EQ(state[key], section) << key;
    EXPECT_EQ(state["edit"], false);
    EXPECT_TRUE(state["csrf"].is_string());
    EXPECT_EQ(state["csrf"].get<std::string>().size(), 64u);
    // The page's scripts can read the CSRF token but not the HttpOnly cookie, so the two must not
    // be the same value.
    EXPECT_NE(state["csrf"], page.server.token());

    Json menu = Json::parse(runProgram(files.with({"recent", "menu", "--json"})).out)["items"];
    // Stops the test when the sizes differ, as the loop indexes both lists with the same number.
    ASSERT_EQ(state["fileMenu"].size(), menu.size());
    for (std::size_t i = 0; i < menu.size(); ++i) {
        // The command marks a separator by a null label, while the state says {"separator": true}
        // and leaves out label and id.
        Json expected = menu[i]["label"].is_null()
                            ? Json{{"separator", true}}
                            : Json{{"label", menu[i]["label"]}, {"id", menu[i]["id"]}};
        EXPECT_EQ(state["fileMenu"][i], expected) << i;
    }

    // A set, so an action listed in several categories counts once. Comparing it with the keys of
    // shortTexts shows that no action lacks a text and that no text is left over.
    std::set<std::string> actions;
    for (const Json& category : shown["categories"])
        for (const Json& action : category["actions"]) actions.insert(action);
    std::set<std::string> withTexts;
    for (const auto& [action, text] : state["shortTexts"].items()) withTexts.insert(action);
    EXPECT_EQ(withTexts, actions);
    // A used action that is in no category has no entry in shortTexts; without this condition the
    // lookup would give null and fail.
    for (const Json& used : shown["usedActions"])
        if (actions.count(used["action"])) {
            EXPECT_EQ(state["shortTexts"][used["action"].get<std::string>()], used["shortText"]);
        }

    // Nothing writes to the files between the two requests, so the fingerprints must agree. Both
    // files are copies in the test's own folder, hence "sample" is false.
    Json version = Json::parse(page.get("/api/version").body);
    EXPECT_EQ(
        state["files"]["station"],
        (Json{{"path", files.station}, {"fingerprint", version["station"]}, {"sample", false}}));
    EXPECT_EQ(state["files"]["user"],
              (Json{{"path", files.user}, {"fingerprint", version["user"]}, {"sample", false}}));
}

TEST(ServeTest, WithoutEditNothingCanBeChanged) {
    Files files;
    Page page(served(files, {}));
    // The request carries a valid session, Origin and CSRF token, which a server without --edit
    // hands out as well, so the missing option is the only ground for refusal.
    HttpResponse response = page.post("recent/clear", Json::object());
    EXPECT_EQ(response.status, 403);
    EXPECT_EQ(errorOf(response),
              "This page was started without --edit, so nothing can be changed.");
    EXPECT_EQ(TempDir::read(files.user), TempDir::read(kSamples + "/user.xml"));
}

TEST(ServeTest, AChangeNeedsTheOriginTheCsrfTokenAndABoundedJsonObject) {
    Files files;
    Page page(served(files));
    const std::string token = page.server.token();
    std::string csrf = page.csrf();
    std::string otherCsrf = csrf;
    otherCsrf[0] = otherCsrf[0] == 'a' ? 'b' : 'a';
    // Two characters and 16383 spaces make 16385 bytes, one more than the limit. Spaces after the
    // object are valid JSON, so only the size can be at fault.
    std::string tooLarge = "{}" + std::string(16383, ' ');
    struct Case {
        const char* what;
        std::function<void(HttpRequest&)> alter;
        int status;
    };
    // Each case spoils one thing in a request that would otherwise succeed, so the status belongs
    // to that one thing. Several lambdas hold references to the locals above and must run while
    // those live.
    const std::vector<Case> cases = {
        {"no Origin", [](HttpRequest& r) { dropHeader(r, "Origin"); }, 403},
        {"a foreign Origin",
         [](HttpRequest& r) { setHeader(r, "Origin", "http://attacker.example"); }, 403},
        {"the Origin of the other loopback name",
         [&](HttpRequest& r) {
             setHeader(r, "Origin", "http://localhost:" + std::to_string(page.server.port()));
         },
         403},
        {"the Origin over https",
         [&](HttpRequest& r) { setHeader(r, "Origin", "https://" + page.host()); }, 403},
        {"the Origin null", [](HttpRequest& r) { setHeader(r, "Origin", "null"); }, 403},
        {"no CSRF token", [](HttpRequest& r) { dropHeader(r, "X-CSRF-Token"); }, 403},
        {"a wrong CSRF token", [&](HttpRequest& r) { setHeader(r, "X-CSRF-Token", otherCsrf); },
         403},
        {"the session token as CSRF token",
         [&](HttpRequest& r) { setHeader(r, "X-CSRF-Token", token); }, 403},
        {"the CSRF token cut short",
         [&](HttpRequest& r) { setHeader(r, "X-CSRF-Token", csrf.substr(1)); }, 403},
        {"no session", [](HttpRequest& r) { dropHeader(r, "Cookie"); }, 403},
        {"a form",
         [](HttpRequest& r) { setHeader(r, "Content-Type", "application/x-www-form-urlencoded"); },
         415},
        {"plain text", [](HttpRequest& r) { setHeader(r, "Content-Type", "text/plain"); }, 415},
        {"no Content-Type", [](HttpRequest& r) { dropHeader(r, "Content-Type"); }, 415},
        {"a body one byte too large", [&](HttpRequest& r) { r.body = tooLarge; }, 413},
        {"a chunked body one byte too large",
         [&](HttpRequest& r) {
             r.body = tooLarge;
             // Without a Content-Length the server cannot tell the size beforehand and must count
             // the bytes as they arrive.
             r.withLength = false;
         },
         413},
        // Refused at once, before a body that never comes.
        {"a body announced too large", [](HttpRequest& r) { r.announcedLength = 1u << 30; }, 413},
        {"no JSON", [](HttpRequest& r) { r.body = "{\"path\":"; }, 400},
        {"an empty body", [](HttpRequest& r) { r.body = ""; }, 400},
        {"a JSON array", [](HttpRequest& r) { r.body = "[{}]"; }, 400},
        {"a JSON text", [](HttpRequest& r) { r.body = "\"{}\""; }, 400},
    };
    // Takes in the whole folder, so a stray backup file would show up as well as a changed
    // setting.
    auto before = files.dir.contents();
    for (const Case& c : cases) {
        // Built anew for each case, so that alterations do not add up.
        HttpRequest request = page.change("recent/clear", "{}");
        c.alter(request);
        HttpResponse response = page.send(request);
        EXPECT_EQ(response.status, c.status) << c.what;
        std::string sentence = errorOf(response);
        EXPECT_TRUE(isOneSentence(sentence)) << c.what << ": " << sentence;
        if (c.status == 400) {
            // rfind with position 0 looks only at the start, so a result of 0 means that the
            // sentence begins with this text.
            EXPECT_EQ(sentence.rfind("The request is not a JSON object: ", 0), 0u) << sentence;
        }
        EXPECT_EQ(files.dir.contents(), before) << c.what;
    }
    // Two characters and 16382 spaces make exactly 16384 bytes, the largest body that is taken.
    HttpResponse largest = page.send(page.change("recent/clear", "{}" + std::string(16382, ' ')));
    EXPECT_EQ(largest.status, 200) << "a body of " << kMaxBodyNote << " bytes is taken";
    // A charset parameter behind the media type must not lead to a 415.
    HttpResponse charset = page.send([&] {
        HttpRequest r = page.change("recent/clear", "{}");
        setHeader(r, "Content-Type", "application/json; charset=utf-8");
        return r;
    }());
    EXPECT_EQ(charset.status, 200) << charset.body;
}

// One row of the table of edits: what is posted, which file it must change, and how to recognise
// the result.
struct Edit {
    const char* route;
    Json body;
    bool station;  // which file holds what it changes
    // Gets what show reads from disk after the edit, not the server's own answer.
    std::function<void(const Json& shown)> check;
};

// The pointer leads into shown and is good only while shown lives; it is null when no category has
// the id. Callers dereference it directly, so they must name ids that the samples hold.
const Json* categoryOf(const Json& shown, int id) {
    for (const Json& category : shown["categories"])
        if (category["id"] == id) return &category;
    return nullptr;
}

// Compares whole JSON values, so it serves for action names, numeric ids and paths alike.
bool holds(const Json& list, const Json& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

Json usedIds(const Json& shown) {
    Json ids = Json::array();
    for (const Json& used : shown["usedActions"]) ids.push_back(used["id"]);
    return ids;
}

// Keeps the order of the list, since a caller looks up a project by its position.
Json recentPaths(const Json& shown) {
    Json paths = Json::array();
    for (const Json& project : shown["recentProjects"]["projects"])
        paths.push_back(project["path"]);
    return paths;
}

TEST(ServeTest, EachEditReachesTheFileThatHoldsItWithItsBackup) {
    Files reference;
    Json samples = reference.shown();
    // The category edit below moves AdminUsers from 32 to 10; if it were not in 32 to begin with,
    // the check that it left would prove nothing.
    ASSERT_TRUE(holds((*categoryOf(samples, 32))["actions"], "AdminUsers"));
    // Taken from the samples rather than written out, so the removals name entries that exist even
    // when the samples change.
    const Json usedId = samples["usedActions"][0]["id"];
    const Json firstProject = samples["recentProjects"]["projects"][0]["path"];
    // A null action removes the used action with that id, while a name sets it. The edits of
    // categories and used actions land in the station file, those of projects in the user file.
    const std::vector<Edit> edits = {
        {"category",
         {{"action", "AdminUsers"}, {"category", 10}},
         true,
         [](const Json& shown) {
             EXPECT_TRUE(holds((*categoryOf(shown, 10))["actions"], "AdminUsers"));
             EXPECT_FALSE(holds((*categoryOf(shown, 32))["actions"], "AdminUsers"));
         }},
        {"used-action",
         {{"id", 40000}, {"action", "HelpAbout"}},
         true,
         [](const Json& shown) {
             // The id and the action must be found in the same entry; each on its own in different
             // entries would not do.
             bool found = false;
             for (const Json& used : shown["usedActions"])
                 found |= used["id"] == 40000 && used["action"] == "HelpAbout";
             EXPECT_TRUE(found);
         }},
        {"used-action",
         {{"id", usedId}, {"action", nullptr}},
         true,
         [&](const Json& shown) { EXPECT_FALSE(holds(usedIds(shown), usedId)); }},
        {"project",
         {{"path", "/work/Weir.prj"}, {"pages", {"Model", "Results"}}},
         false,
         [](const Json& shown) {
             // A newly added project goes to the front of the list and keeps its pages in the
             // order sent.
             EXPECT_EQ(shown["recentProjects"]["projects"][0],
                       (Json{{"path", "/work/Weir.prj"}, {"pages", {"Model", "Results"}}}));
         }},
        {"recent/remove",
         {{"path", firstProject}},
         false,
         [&](const Json& shown) { EXPECT_FALSE(holds(recentPaths(shown), firstProject)); }},
        {"recent/clear", Json::object(), false,
         [](const Json& shown) { EXPECT_TRUE(shown["recentProjects"]["projects"].empty()); }},
    };
    for (const Edit& edit : edits) {
        SCOPED_TRACE(std::string(edit.route) + " " + edit.body.dump());
        // Fresh files and a fresh server for each edit, so the backup can only come from this edit
        // and no edit builds on another.
        Files files;
        Page page(served(files));
        std::string changed = edit.station ? files.station : files.user;
        std::string untouched = edit.station ? files.user : files.station;
        std::string before = TempDir::read(changed), other = TempDir::read(untouched);
        HttpResponse response = page.post(edit.route, edit.body);
        ASSERT_EQ(response.status, 200) << response.body;
        Json answer = Json::parse(response.body);
        EXPECT_EQ(answer["ok"], true);
        Json shown = files.shown();
        edit.check(shown);
        // The answer already carries the new state, and it must equal what another run reads from
        // disk.
        for (const auto& [key, section] : shown.items())
            EXPECT_EQ(answer["state"][key], section) << key;
        EXPECT_NE(TempDir::read(changed), before);
        // The backup holds the text from just before the edit, byte for byte.
        EXPECT_EQ(TempDir::read(changed + ".bak"), before);
        EXPECT_EQ(TempDir::read(untouched), other);
        // The fingerprints in the answer must already be those of the saved files; with older
        // ones, a comparison with /api/version would take the page's own save for a change from
        // outside.
        Json version = Json::parse(page.get("/api/version").body);
        EXPECT_EQ(answer["state"]["files"]["station"]["fingerprint"], version["station"]);
        EXPECT_EQ(answer["state"]["files"]["user"]["fingerprint"], version["user"]);
        EXPECT_FALSE(std::filesystem::exists(untouched + ".bak"));
    }
}

TEST(ServeTest, EditsThatNameNothingOrCarryBadTextAreRefusedAndChangeNoFile) {
    Files files;
    Page page(served(files));
    struct Case {
        const char* route;
        Json body;
        int status;
    };
    // A malformed value gives 400, a well-formed one that names nothing 404. The id 4294967296 is
    // 2^32, one more than 32 bits hold. "Help" and "About" are separate literals because a hex
    // escape would swallow the A as another digit; the bytes c2 85 are UTF-8 for the control
    // character U+0085. Removing id 40000 gives 404 because the samples do not use it.
    const std::vector<Case> cases = {
        {"category", {{"action", "NoSuchAction"}, {"category", 10}}, 404},
        {"category", {{"action", "AdminUsers"}, {"category", 9999}}, 404},
        {"category", {{"action", "AdminUsers"}, {"category", "Analysis"}}, 400},
        {"category", {{"category", 10}}, 400},
        {"used-action", {{"id", -1}, {"action", "HelpAbout"}}, 400},
        {"used-action", {{"id", 4294967296}, {"action", "HelpAbout"}}, 400},
        {"used-action", {{"id", "40000"}, {"action", "HelpAbout"}}, 400},
        {"used-action", {{"id", 40000}, {"action", ""}}, 400},
        {"used-action",
         {{"id", 40000},
          {"action",
           "Help\x07"
           "About"}},
         400},
        {"used-action",
         {{"id", 40000},
          {"action",
           "Help\xc2\x85"
           "About"}},
         400},
        {"used-action", {{"id", 40000}, {"action", nullptr}}, 404},
        {"project", {{"path", "/work/A$B.prj"}}, 400},
        {"project", {{"path", "/work/A.prj"}, {"pages", "Model"}}, 400},
        {"project", {{"path", "/work/A.prj"}, {"pages", {"Mo\ndel"}}}, 400},
        {"project", {{"path", 12}}, 400},
        {"recent/remove", {{"path", "/work/Nowhere.prj"}}, 404},
    };
    auto before = files.dir.contents();
    for (const Case& c : cases) {
        HttpResponse response = page.post(c.route, c.body);
        EXPECT_EQ(response.status, c.status) << c.route << " " << c.body.dump();
        EXPECT_TRUE(isOneSentence(errorOf(response))) << errorOf(response);
        // Compared after every case, so that a write is blamed on the request that caused it.
        EXPECT_EQ(files.dir.contents(), before) << c.route << " " << c.body.dump();
    }
}

TEST(ServeTest, TheBundledSamplesAreNeverWritten) {
    Files files;
    struct Case {
        std::vector<std::string> arguments;
        const char* route;
        Json body;
        std::string sample;
    };
    // Leaving out --station or --user makes the server fall back to the bundled file. The first
    // case gives only a user file, so its station file is the bundled one; the second gives
    // neither.
    const std::vector<Case> cases = {
        {{"--user", files.user, "serve", "--edit"},
         "category",
         {{"action", "AdminUsers"}, {"category", 10}},
         kBundled + "/station.xml"},
        {{"serve", "--edit"}, "recent/clear", Json::object(), kBundled + "/user.xml"},
    };
    for (const Case& c : cases) {
        // This is the real bundled file, not a copy, so its content is noted before the server
        // starts.
        std::string before = TempDir::read(c.sample);
        Page page(c.arguments);
        HttpResponse response = page.post(c.route, c.body);
        EXPECT_EQ(response.status, 403) << c.route;
        EXPECT_NE(errorOf(response).find("bundled samples"), std::string::npos) << response.body;
        EXPECT_EQ(TempDir::read(c.sample), before);
        EXPECT_FALSE(std::filesystem::exists(c.sample + ".bak"));
        // Wrapped in std::string because comparing two const char* would compare addresses. The
        // category edit concerns the station file, the other the user file.
        EXPECT_EQ(page.state()["files"][c.route == std::string("category") ? "station" : "user"]
                              ["sample"],
                  true);
    }
}

TEST(ServeTest, ASaveOnAnOlderViewOfASettingAnotherProgramChangedIsRefused) {
    Files files;
    Page page(served(files));
    // Fixes the page's view before the other program writes. Without this call the post below
    // would fetch the state itself, after that write, and be accepted.
    page.csrf();
    ProgramResult other = runProgram(files.with({"recent", "open", "/work/Other.prj"}));
    ASSERT_EQ(other.exitStatus, 0) << other.err;
    auto afterOther = files.dir.contents();
    HttpResponse refused = page.post("project", {{"path", "/work/Mine.prj"}});
    EXPECT_EQ(refused.status, 409);
    EXPECT_EQ(errorOf(refused),
              "The user file was changed by another program since this page showed it; reload "
              "to see the change.");
    // The other program's change stays as it was, and the refused save leaves no backup behind.
    EXPECT_EQ(files.dir.contents(), afterOther);
    // Fetching the state again moves the page's view up to the file on disk, which is why the same
    // save then succeeds.
    Json state = page.state();
    EXPECT_EQ(state["recentProjects"]["projects"][0]["path"], "/work/Other.prj");
    EXPECT_EQ(page.post("project", {{"path", "/work/Mine.prj"}}).status, 200)
        << "the reloaded view is the file's";
    // The page's own project now comes first and pushes the other program's to second place, so
    // both are kept.
    EXPECT_EQ(recentPaths(files.shown())[1], "/work/Other.prj");
}

TEST(ServeTest, TwoServersOnOneFileKeepBothEditsOfDifferentSettingsAndRefuseTheSameOne) {
    Files files;
    Page first(served(files));
    Page second(served(files));
    // Both pages take their view before either of them edits, so each is out of date once the
    // other has saved.
    first.csrf();
    second.csrf();
    ASSERT_EQ(second.post("used-action", {{"id", 40001}, {"action", "HelpIndex"}}).status, 200);
    // The station file has changed since this page's view, but not the setting it edits, so the
    // save goes through on top of the other one.
    HttpResponse other = first.post("category", {{"action", "AdminUsers"}, {"category", 10}});
    EXPECT_EQ(other.status, 200) << other.body;
    Json shown = files.shown();
    EXPECT_TRUE(holds(usedIds(shown), 40001));
    EXPECT_TRUE(holds((*categoryOf(shown, 10))["actions"], "AdminUsers"));

    std::string station = TempDir::read(files.station);
    // This page last saw AdminUsers in category 32, and the first page has since moved it to 10.
    // The same setting has changed under it, so the save is refused with 409.
    HttpResponse same = second.post("category", {{"action", "AdminUsers"}, {"category", 9}});
    EXPECT_EQ(same.status, 409) << same.body;
    EXPECT_EQ(TempDir::read(files.station), station);
}

TEST(ServeTest, TheVersionFollowsTheFilesOnDiskAndTheStateReloadsThem) {
    Files files;
    Page page(served(files, {}));
    Json before = page.state();
    ASSERT_EQ(runProgram(files.with({"recent", "open", "/work/Other.prj"})).exitStatus, 0);
    // Asking for the version shows the change on disk without a reload of the state: the user
    // file's fingerprint differs, the station file's does not.
    Json version = Json::parse(page.get("/api/version").body);
    EXPECT_EQ(version["station"], before["files"]["station"]["fingerprint"]);
    EXPECT_NE(version["user"], before["files"]["user"]["fingerprint"]);
    Json after = page.state();
    EXPECT_EQ(after["files"]["user"]["fingerprint"], version["user"]);
    EXPECT_EQ(after["recentProjects"], files.shown()["recentProjects"]);
    // A setting that the other program did not touch comes through the reload unchanged.
    EXPECT_EQ(after["customToolbarButtons"], before["customToolbarButtons"]);
}

TEST(ServeTest, AFileThatTurnsInvalidOnDiskIsToldAndNothingIsSavedUntilItIsValidAgain) {
    // The edit saves the user file, whichever file went bad: a store that could not load the
    // station file must not write its emptied user node either.
    for (const char* bad : {"user.xml", "station.xml"}) {
        SCOPED_TRACE(bad);
        Files files;
        Page page(served(files));
        std::string good = TempDir::read(files.dir.file(bad));
        // The token must be fetched while both files are valid, since the state gives 500 once one
        // of them is broken.
        page.csrf();
        // An element that is never closed, so the file is no well-formed XML.
        files.dir.write(bad, "<settings>");
        auto invalid = files.dir.contents();
        HttpResponse state = page.get("/api/state");
        EXPECT_EQ(state.status, 500);
        EXPECT_TRUE(isOneSentence(errorOf(state))) << errorOf(state);
        HttpResponse refused = page.post("recent/clear", Json::object());
        EXPECT_EQ(refused.status, 409) << refused.body;
        EXPECT_EQ(files.dir.contents(), invalid);
        files.dir.write(bad, good);
        // Putting the old text back is enough; the same server reads the file again without a
        // restart.
        EXPECT_EQ(page.state()["recentProjects"], files.shown()["recentProjects"]);
    }
}

TEST(ServeTest, SigintAndSigtermEndItCleanly) {
    for (int signal : {SIGINT, SIGTERM}) {
        Files files;
        // Uses ServedProgram directly because the test is about how the process ends: with status
        // 0 and nothing on its error output.
        ServedProgram server(served(files, {}));
        ASSERT_NE(server.port(), 0u) << server.line();
        EXPECT_EQ(server.end(signal), 0) << signal;
        EXPECT_EQ(server.errors(), "") << signal;
    }
}

TEST(ServeTest, APortInUseEndsItWithOneSentence) {
    Files files;
    Page first(served(files, {}));
    // The first server must still be running here, as it is what holds the port.
    ServedProgram second(served(files, {"--port", std::to_string(first.server.port())}));
    EXPECT_EQ(second.port(), 0u);
    // The status 1 comes from the server's own failure to listen, not from the signal.
    EXPECT_EQ(second.end(SIGTERM), 1);
    EXPECT_EQ(second.errors(),
              "nkhost: cannot listen on 127.0.0.1:" + std::to_string(first.server.port()) +
                  ": Address already in use.\n");
}

TEST(ServeTest, OpenHandsTheBrowserAPrivateForwardingFileWithoutTheToken) {
    Files files;
    TempDir bin;
    std::string record = bin.file("record");
    // The fake browser keeps its arguments and a copy of the file with its mode, then says done.
    std::string opener =
        bin.write("xdg-open", "#!/bin/sh\nf=${1#file://}\necho \"$@\" > '" + record +
                                  ".args'\nstat -c %a \"$f\" > '" + record + ".mode'\ncp \"$f\" '" +
                                  record + ".page'\n: > '" + record + ".done'\n");
    ::chmod(opener.c_str(), 0755);
    std::string runtime = files.dir.file("runtime");
    std::filesystem::create_directory(runtime);
    // The fake comes first and hides a real xdg-open; the system folders stay in the path because
    // the script needs stat and cp.
    std::string path = "PATH=" + bin.path().string() + ":/usr/bin:/bin";
    std::string runtimeEntry = "XDG_RUNTIME_DIR=" + runtime;
    ServedProgram server(served(files, {"--open"}), {path, runtimeEntry});
    ASSERT_NE(server.port(), 0u) << server.line();
    // The opener runs in its own time, so this waits for its last file, at most 1000 times 10 ms,
    // which is ten seconds.
    for (int i = 0; i < 1000 && !std::filesystem::exists(record + ".done"); ++i) ::usleep(10000);
    std::string arguments = TempDir::read(record + ".args");
    EXPECT_EQ(arguments.rfind("file://" + runtime + "/", 0), 0u) << arguments;
    // Other users of the machine can list the arguments of a running process, so the token travels
    // in the file and not on the command line.
    EXPECT_EQ(arguments.find(server.token()), std::string::npos);
    // The file holds the token, so only its owner may read it.
    EXPECT_EQ(TempDir::read(record + ".mode"), "600\n");
    std::string url =
        "http://127.0.0.1:" + std::to_string(server.port()) + "/?token=" + server.token();
    // The closing quote is part of the search, so the address must end right after the token.
    EXPECT_NE(TempDir::read(record + ".page").find("url=" + url + "\""), std::string::npos);
    EXPECT_EQ(server.end(SIGTERM), 0);
    EXPECT_TRUE(std::filesystem::is_empty(runtime)) << "the forwarding file is removed at the end";
}

TEST(ServeTest, OpenWithoutXdgOpenSaysSoAndServes) {
    Files files;
    TempDir empty;
    // PATH holds just an empty folder, so no xdg-open can be found even on a machine that has one.
    ServedProgram server(served(files, {"--open"}), {"PATH=" + empty.path().string()});
    ASSERT_NE(server.port(), 0u) << server.line();
    // Failing to open a browser must not stop the server: the entry address still answers with its
    // redirect.
    EXPECT_EQ(exchange(server.port(), {"GET",
                                       "/?token=" + server.token(),
                                       {{"Host", "127.0.0.1:" + std::to_string(server.port())}},
                                       "",
                                       true,
                                       {}})
                  .status,
              303);
    EXPECT_EQ(server.end(SIGTERM), 0);
    // The hint goes to the error output, yet the exit status above stays 0, because a missing
    // browser opener is no failure of the server.
    EXPECT_EQ(server.errors(),
              "nkhost: xdg-open is not installed, so no browser was opened; open the address "
              "above yourself.\n");
}

}  // namespace
