// A tiny HTTP client for the server tests: one request per connection, read until it closes.
#include "HttpClient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <stdexcept>

namespace {

// The cast to unsigned char is needed because tolower is undefined for negative values, which
// bytes above 0x7F can be as char.
std::string lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string requestText(const HttpRequest& request) {
    std::string text = request.method + " " + request.target + " HTTP/1.1\r\n";
    for (const auto& [name, value] : request.headers) text += name + ": " + value + "\r\n";
    // Makes the server close after its answer, which is how receiveAll knows the end.
    text += "Connection: close\r\n";
    if (request.withLength) {
        // A POST without a body still announces a length of 0. announcedLength, when set, replaces
        // the true size, so a request can claim more or less than it sends.
        if (!request.body.empty() || request.method == "POST")
            text += "Content-Length: " +
                    std::to_string(request.announcedLength.value_or(request.body.size())) + "\r\n";
        return text + "\r\n" + request.body;
    }
    char size[32];
    // The body goes as a single chunk with its size in hexadecimal, 26 bytes as "1a", followed by
    // the zero chunk that ends it.
    std::snprintf(size, sizeof size, "%zx", request.body.size());
    return text + "Transfer-Encoding: chunked\r\n\r\n" + size + "\r\n" + request.body +
           "\r\n0\r\n\r\n";
}

int connectTo(unsigned port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        throw std::runtime_error("cannot connect to the server");
    // A server silent for 10 seconds makes recv fail instead of hanging the test.
    timeval wait{10, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    return fd;
}

// The server may answer and close before it read an upload it refused; what it sent still counts.
void sendAll(int fd, const std::string& text) {
    for (std::size_t sent = 0; sent < text.size();) {
        // Without MSG_NOSIGNAL, sending to a connection the server has closed would end the test
        // with SIGPIPE.
        ssize_t n = ::send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return;
        sent += static_cast<std::size_t>(n);
    }
}

std::string receiveAll(int fd) {
    std::string text;
    char buffer[4096];
    // A close, an error and the timeout all end the loop, and what came before is kept for parsed
    // to judge.
    for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;)
        text.append(buffer, static_cast<std::size_t>(n));
    return text;
}

HttpResponse parsed(const std::string& text) {
    HttpResponse response;
    std::size_t end = text.find("\r\n\r\n");
    // Twelve characters are the least that hold a status: in "HTTP/1.1 200" the code takes
    // positions 9 to 11.
    if (end == std::string::npos || text.size() < 12)
        throw std::runtime_error("no HTTP answer: " + text);
    response.status = std::stoi(text.substr(9, 3));
    std::size_t line = text.find("\r\n") + 2;
    // The last header's line break is the one found at end, so line then becomes end + 2 and the
    // loop stops.
    while (line < end) {
        std::size_t next = text.find("\r\n", line);
        std::string header = text.substr(line, next - line);
        std::size_t colon = header.find(':');
        std::string value = header.substr(colon + 1);
        value.erase(0, value.find_first_not_of(' '));
        // Names are stored in lower case, so look them up that way; a repeated header keeps its
        // last value.
        response.headers[lower(header.substr(0, colon))] = value;
        line = next + 2;
    }
    // The body is taken as it came, with no decoding of chunks.
    response.body = text.substr(end + 4);
    return response;
}

}  // namespace

HttpResponse exchange(unsigned port, const HttpRequest& request) {
    int fd = connectTo(port);
    sendAll(fd, requestText(request));
    std::string text = receiveAll(fd);
    ::close(fd);
    return parsed(text);
}
