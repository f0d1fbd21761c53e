#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

// A tiny HTTP/1.1 client over a loopback socket, so that a test sends exactly the headers it means.
struct HttpResponse {
    int status = 0;
    // Names in lower case.
    std::map<std::string, std::string> headers;
    std::string body;

    std::string header(const std::string& lowerName) const {
        auto found = headers.find(lowerName);
        return found == headers.end() ? "" : found->second;
    }
};

struct HttpRequest {
    std::string method = "GET";
    std::string target = "/";
    // Sent as they are, in order; "Connection: close" is added.
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    // Sends Content-Length for a body (else chunked transfer encoding).
    bool withLength = true;
    // A Content-Length announced instead of the body's own.
    std::optional<std::size_t> announcedLength;
};

// Sends the request to 127.0.0.1:port and reads the answer to its end; throws when none comes
// within ten seconds.
HttpResponse exchange(unsigned port, const HttpRequest& request);
