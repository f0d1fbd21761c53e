// The page's site: the checks every request passes, the embedded page files and the API routes.
#include "Site.h"

#include <cstring>
#include <exception>

#include "PageFiles.h"

namespace serve {

namespace {

// Decides what a request gets: a refusal, an embedded file or the backend's JSON. The server asks
// refusal() once the headers are in and answer() once the body is complete; answer() runs the same
// checks again first, so the code behind them can rely on the path, method and session. Changes
// pass a second set of checks in refusedChange(). The token opens the session, while the separate
// csrf secret is handed out inside the state and must come back with a change.
const char kJsonType[] = "application/json; charset=utf-8";
const char kApi[] = "/api/";

std::string dumped(const Json& value) {
    // Text that is not valid UTF-8 is replaced while writing; by default dump() would throw on it.
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

bool endsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

std::string typeOf(const std::string& name) {
    static const std::pair<const char*, const char*> kTypes[] = {
        {".html", "text/html; charset=utf-8"},
        {".js", "text/javascript; charset=utf-8"},
        {".css", "text/css; charset=utf-8"},
        {".svg", "image/svg+xml"},
        {".png", "image/png"},
        {".json", kJsonType},
    };
    for (const auto& [end, type] : kTypes)
        if (endsWith(name, end)) return type;
    return "application/octet-stream";
}

const PageFile* pageFile(const std::string& path) {
    std::string name = path == "/" ? "index.html" : path.substr(1);
    // The table ends at a null name. Names are compared whole, so "/app.js" matches just an entry
    // "app.js", and the path is not looked up on disk.
    for (const PageFile* file = kPageFiles; file->name; ++file)
        if (name == file->name) return file;
    return nullptr;
}

bool isChangeRoute(const std::string& path) {
    if (path.rfind(kApi, 0) != 0) return false;
    // Compares the whole rest of the path: "/api/recent/clear" matches "recent/clear", while
    // "/api/recent/clear/x" does not.
    for (const char* route : kChangeRoutes)
        if (path.compare(std::strlen(kApi), std::string::npos, route) == 0) return true;
    return false;
}

bool isReadRoute(const std::string& path) {
    return path == "/api/state" || path == "/api/version" || pageFile(path) != nullptr;
}

bool isRead(const std::string& method) {
    return method == "GET" || method == "HEAD";
}

// "application/json", with parameters such as a charset or without.
bool isJsonType(const std::string& type) {
    std::string media = type.substr(0, type.find(';'));
    while (!media.empty() && media.back() == ' ') media.pop_back();
    return media == "application/json";
}

Response jsonResponse(const Json& body) {
    return {200, kJsonType, dumped(body), {}};
}

// The parser's own words, without its exception's name.
std::string parseProblem(const std::exception& error) {
    std::string what = error.what();
    // The library starts its messages with a tag such as "[json.exception.parse_error.101] "; what
    // follows the bracket and space is kept, or everything when there is no such tag.
    std::size_t bracket = what.find("] ");
    return bracket == std::string::npos ? what : what.substr(bracket + 2);
}

std::string kindOf(const Json& value) {
    return value.is_array()     ? "an array"
           : value.is_string()  ? "a string"
           : value.is_null()    ? "null"
           : value.is_boolean() ? "a boolean"
                                : "a number";
}

Response answered(const Answer& answer) {
    return {answer.status, kJsonType, dumped(answer.body), {}};
}

}  // namespace

// Goes through the whole secret even after a difference, so the time taken does not tell how many
// leading characters were right. Unequal lengths set difference from the start, and a short given
// counts as 0 past its end: "ab" against "abc" fails.
bool sameSecret(const std::string& given, const std::string& secret) {
    unsigned char difference = given.size() == secret.size() ? 0 : 1;
    for (std::size_t i = 0; i < secret.size(); ++i)
        difference |= static_cast<unsigned char>(secret[i] ^ (i < given.size() ? given[i] : 0));
    return difference == 0;
}

Response errorResponse(int status, const std::string& sentence) {
    return {status, kJsonType, dumped(Json{{"error", sentence}}), {}};
}

Site::Site(Backend& backend, const Settings& settings, std::string token, std::string csrf)
    : m_backend(backend),
      m_settings(settings),
      m_token(std::move(token)),
      m_csrf(std::move(csrf)) {}

bool Site::hasSession(const Request& request) const {
    return request.session && sameSecret(*request.session, m_token);
}

// The order matters. A foreign Host is refused first, which stops pages that reach this port under
// another name. The token in the URL is then traded for a cookie, and the session check comes
// before the routes, so a caller without a session does not learn which addresses exist. nullopt
// means that the request may go on.
std::optional<Response> Site::refusal(const Request& request) const {
    std::string port = std::to_string(m_port);
    if (!request.host ||
        (*request.host != "127.0.0.1:" + port && *request.host != "localhost:" + port))
        return errorResponse(421,
                             "The request's Host is not this server's loopback address and port.");
    if (isRead(request.method) && request.path == "/" && request.token &&
        sameSecret(*request.token, m_token))
        return Response{
            // The redirect to "/" takes the token out of the address shown; SameSite=Strict keeps
            // the cookie off requests from other sites, and HttpOnly hides it from scripts.
            303,
            "",
            "",
            {{"Location", "/"},
             {"Set-Cookie", "nk_session=" + m_token + "; HttpOnly; SameSite=Strict; Path=/"}}};
    if (!hasSession(request))
        return errorResponse(
            403, "The request has no session of this page; open the address nkhost serve printed.");
    if (isChangeRoute(request.path))
        return request.method == "POST"
                   ? refusedChange(request)
                   : errorResponse(405, "This address takes only POST requests.");
    if (!isReadRoute(request.path)) return errorResponse(404, "There is nothing at this address.");
    if (!isRead(request.method)) return errorResponse(405, "This address takes only GET requests.");
    return std::nullopt;
}

std::optional<Response> Site::refusedChange(const Request& request) const {
    if (!m_settings.edit)
        return errorResponse(403,
                             "This page was started without --edit, so nothing can be changed.");
    if (!request.origin || *request.origin != "http://" + *request.host)
        return errorResponse(403, "The request's Origin is not this page.");
    if (!request.contentType || !isJsonType(*request.contentType))
        return errorResponse(415, "The request's Content-Type is not application/json.");
    if (!request.csrf || !sameSecret(*request.csrf, m_csrf))
        return errorResponse(403, "The request's X-CSRF-Token is not this page's.");
    // A body without a stated length passes here; bodyTooLarge covers it in changeAnswer().
    if (request.contentLength && *request.contentLength > kMaxBody)
        return errorResponse(
            413, "The request's body is larger than " + std::to_string(kMaxBody) + " bytes.");
    return std::nullopt;
}

Response Site::answer(const Request& request) {
    if (std::optional<Response> refused = refusal(request)) return *refused;
    try {
        // Past refusal(), a POST can only be for a change route, and a path that is neither of the
        // two API reads is in the file table, so file below is not null.
        if (request.method == "POST") return changeAnswer(request);
        if (request.path == "/api/state") return stateAnswer();
        if (request.path == "/api/version") return jsonResponse(m_backend.version());
        const PageFile* file = pageFile(request.path);
        return {200,
                typeOf(file->name),
                std::string(reinterpret_cast<const char*>(file->bytes), file->size),
                {}};
    } catch (const std::exception& error) {
        return errorResponse(500, std::string("The server failed: ") + error.what() + ".");
    }
}

Response Site::stateAnswer() {
    Answer state = m_backend.state();
    // An error goes out as the backend gave it; a successful state also carries the csrf secret,
    // which the page needs for its changes.
    if (state.status == 200) {
        state.body["edit"] = m_settings.edit;
        state.body["csrf"] = m_csrf;
    }
    return answered(state);
}

Response Site::changeAnswer(const Request& request) {
    if (request.bodyTooLarge)
        return errorResponse(
            413, "The request's body is larger than " + std::to_string(kMaxBody) + " bytes.");
    Json body;
    try {
        body = Json::parse(request.body);
    } catch (const Json::parse_error& error) {
        return errorResponse(400, "The request is not a JSON object: " + parseProblem(error) + ".");
    }
    if (!body.is_object())
        return errorResponse(400, "The request is not a JSON object: it is " + kindOf(body) + ".");
    Answer changed = m_backend.change(request.path.substr(std::strlen(kApi)), body);
    if (changed.status == 200 && changed.body.contains("state")) {
        // The state inside a change's answer gets the same two values that stateAnswer() adds, so
        // both have the same form for the page.
        changed.body["state"]["edit"] = m_settings.edit;
        changed.body["state"]["csrf"] = m_csrf;
    }
    return answered(changed);
}

}  // namespace serve
