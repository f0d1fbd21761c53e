#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ServeBackend.h"

namespace serve {

/// One HTTP request as the site checks it; a header that was not sent is unset.
struct Request {
    std::string method;
    /// The path without the query.
    std::string path;
    std::optional<std::string> host;
    std::optional<std::string> origin;
    std::optional<std::string> contentType;
    std::optional<std::string> csrf;
    std::optional<std::string> session;
    std::optional<std::string> token;
    std::optional<std::size_t> contentLength;
    std::string body;
    /// More than kMaxBody bytes came.
    bool bodyTooLarge = false;
};

struct Response {
    int status = 200;
    std::string contentType;
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
};

/// The largest request body taken.
inline constexpr std::size_t kMaxBody = 16384;

/// The page's site: the checks every request passes, the page's files and the API routes.
class Site {
  public:
    Site(Backend& backend, const Settings& settings, std::string token, std::string csrf);

    /// The port the server listens on, which the Host header must name.
    void setPort(unsigned port) { m_port = port; }
    /// Checks the request headers; an answer when they already refuse it (also before the body
    /// has come, so a refused upload is not read).
    std::optional<Response> refusal(const Request& request) const;
    /// The answer to a request whose body has come.
    Response answer(const Request& request);

  private:
    std::optional<Response> refusedChange(const Request& request) const;
    Response changeAnswer(const Request& request);
    Response stateAnswer();
    bool hasSession(const Request& request) const;

    Backend& m_backend;
    Settings m_settings;
    std::string m_token;
    std::string m_csrf;
    unsigned m_port = 0;
};

/// Equal texts, compared in a time that does not depend on where they differ.
bool sameSecret(const std::string& given, const std::string& secret);
/// A JSON error answer: {"error": sentence}.
Response errorResponse(int status, const std::string& sentence);

}  // namespace serve
