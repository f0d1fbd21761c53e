// The server of the customise page: libmicrohttpd driven by this one thread's poll loop, which
// also waits for SIGINT and SIGTERM. libmicrohttpd rather than cpp-httplib: a GNU-maintained C
// library with a long security record whose external-select mode lets our one thread drive it,
// where cpp-httplib answers on a thread pool.
#include <arpa/inet.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

#include "Browser.h"
#include "NkExport.h"
#include "ServeBackend.h"
#include "Site.h"

namespace serve {

namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr unsigned kConnectionTimeoutSeconds = 30;

// send() puts these on its replies, refusals included. The policy takes scripts and styles only
// from this server's own addresses, so inline scripts in the page would not run; no-referrer keeps
// the URL, which at first carries the token, out of the Referer header.
const char* const kSecurityHeaders[][2] = {
    {"Content-Security-Policy",
     "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self'; connect-src "
     "'self'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'"},
    {"X-Content-Type-Options", "nosniff"},
    {"Cache-Control", "no-store"},
    {"Referrer-Policy", "no-referrer"},
};

void tell(const std::string& sentence) {
    std::fprintf(stderr, "nkhost: %s.\n", sentence.c_str());
}

// 32 random bytes as 64 lower-case hexadecimal digits.
std::string randomHex() {
    unsigned char bytes[32];
    for (std::size_t got = 0; got < sizeof bytes;) {
        ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0)
            throw std::runtime_error(std::string("no random bytes: ") + std::strerror(errno));
        got += static_cast<std::size_t>(n);
    }
    static const char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char byte : bytes) {
        // The high half comes first: byte 0xa7 gives the digits 10 and 7, thus "a7".
        hex += kDigits[byte >> 4];
        hex += kDigits[byte & 15];
    }
    return hex;
}

std::optional<std::string> value(MHD_Connection* connection, MHD_ValueKind kind, const char* name) {
    const char* found = MHD_lookup_connection_value(connection, kind, name);
    return found ? std::optional<std::string>(found) : std::nullopt;
}

// Gives nullopt for a missing length or one with anything but digits, such as "-5" or "12a". A
// number too large for strtoull becomes SIZE_MAX, so that it counts as too large and not as
// unknown.
std::optional<std::size_t> contentLength(MHD_Connection* connection) {
    std::optional<std::string> text =
        value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_CONTENT_LENGTH);
    if (!text || text->empty() || text->find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    errno = 0;
    unsigned long long length = std::strtoull(text->c_str(), nullptr, 10);
    return errno == ERANGE ? SIZE_MAX : static_cast<std::size_t>(length);
}

Request headersOf(MHD_Connection* connection, const char* url, const char* method) {
    Request request;
    request.method = method;
    request.path = url;
    request.host = value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_HOST);
    request.origin = value(connection, MHD_HEADER_KIND, "Origin");
    request.contentType = value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_CONTENT_TYPE);
    request.csrf = value(connection, MHD_HEADER_KIND, "X-CSRF-Token");
    request.session = value(connection, MHD_COOKIE_KIND, "nk_session");
    request.token = value(connection, MHD_GET_ARGUMENT_KIND, "token");
    request.contentLength = contentLength(connection);
    return request;
}

MHD_Result send(MHD_Connection* connection, const Response& response) {
    // The body is copied because the Response belongs to the caller and may be gone before
    // libmicrohttpd has sent the bytes.
    MHD_Response* reply = MHD_create_response_from_buffer(
        response.body.size(), const_cast<char*>(response.body.data()), MHD_RESPMEM_MUST_COPY);
    if (!reply) return MHD_NO;
    for (const auto& header : kSecurityHeaders)
        MHD_add_response_header(reply, header[0], header[1]);
    if (!response.contentType.empty())
        MHD_add_response_header(reply, MHD_HTTP_HEADER_CONTENT_TYPE, response.contentType.c_str());
    for (const auto& [name, text] : response.headers)
        MHD_add_response_header(reply, name.c_str(), text.c_str());
    MHD_Result queued =
        MHD_queue_response(connection, static_cast<unsigned>(response.status), reply);
    MHD_destroy_response(reply);
    return queued;
}

// What one connection's request has so far: its headers, its body, whether it was answered.
struct Exchange {
    Request request;
    bool answered = false;
};

MHD_Result handleExchange(Site& site, MHD_Connection* connection, const char* url,
                          const char* method, const char* upload, std::size_t* uploadSize,
                          void** state) {
    auto* exchange = static_cast<Exchange*>(*state);
    // The first call for a request comes with the headers alone and a null state. The Exchange is
    // stored before the checks run, so finished() can free it even when they throw. Returning
    // MHD_YES without a reply asks for the body; a refusal is queued at once, before any body is
    // gathered.
    if (!exchange) {
        exchange = new Exchange{headersOf(connection, url, method)};
        *state = exchange;
        std::optional<Response> refused = site.refusal(exchange->request);
        if (!refused) return MHD_YES;
        exchange->answered = true;
        return send(connection, *refused);
    }
    if (*uploadSize > 0) {
        std::string& body = exchange->request.body;
        // A chunk that would pass kMaxBody is dropped and sets the flag, so memory stays bounded
        // even when no Content-Length announced the size; the site later turns the flag into a
        // 413. Setting uploadSize to 0 tells libmicrohttpd that the chunk was used up.
        if (body.size() + *uploadSize > kMaxBody)
            exchange->request.bodyTooLarge = true;
        else
            body.append(upload, *uploadSize);
        *uploadSize = 0;
        return MHD_YES;
    }
    // A call without upload data marks the end of the request; answered keeps a second reply from
    // being queued.
    if (exchange->answered) return MHD_YES;
    exchange->answered = true;
    return send(connection, site.answer(exchange->request));
}

// Nothing may be thrown through libmicrohttpd's frames: a request that fails so (out of memory)
// loses its connection.
MHD_Result handle(void* site, MHD_Connection* connection, const char* url, const char* method,
                  const char*, const char* upload, std::size_t* uploadSize, void** state) {
    try {
        return handleExchange(*static_cast<Site*>(site), connection, url, method, upload,
                              uploadSize, state);
    } catch (const std::exception&) {
        return MHD_NO;
    }
}

void finished(void*, MHD_Connection*, void** state, MHD_RequestTerminationCode) {
    delete static_cast<Exchange*>(*state);
    *state = nullptr;
}

// The listening socket on the loopback address; -1 after telling why not.
int listenOnLoopback(unsigned port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        tell(std::string("cannot make a socket: ") + std::strerror(errno));
        return -1;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd, SOMAXCONN) != 0) {
        tell("cannot listen on 127.0.0.1:" + std::to_string(port) + ": " + std::strerror(errno));
        ::close(fd);
        return -1;
    }
    return fd;
}

// With port 0 the system picks a free port, so the real one is asked of the socket; the printed
// URL and the Host check both need it.
unsigned boundPort(int fd) {
    sockaddr_in address{};
    socklen_t size = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    return ntohs(address.sin_port);
}

// SIGINT and SIGTERM, blocked, arrive as reads of a descriptor the loop polls.
class EndSignals {
  public:
    // The signals must be blocked for signalfd to receive them, or they would end the process in
    // the usual way. SIGPIPE is ignored so that writing to a client that has gone gives an error
    // instead.
    EndSignals() {
        sigemptyset(&m_set);
        sigaddset(&m_set, SIGINT);
        sigaddset(&m_set, SIGTERM);
        ::sigprocmask(SIG_BLOCK, &m_set, &m_previous);
        m_fd = ::signalfd(-1, &m_set, SFD_CLOEXEC | SFD_NONBLOCK);
        m_oldPipe = ::signal(SIGPIPE, SIG_IGN);
    }
    EndSignals(const EndSignals&) = delete;
    EndSignals& operator=(const EndSignals&) = delete;
    ~EndSignals() {
        ::signal(SIGPIPE, m_oldPipe);
        if (m_fd >= 0) ::close(m_fd);
        ::sigprocmask(SIG_SETMASK, &m_previous, nullptr);
    }

    int fd() const { return m_fd; }
    // Takes the signals that came, which would end the process once they are unblocked again.
    void take() const {
        signalfd_siginfo info;
        // The descriptor is non-blocking, so the read fails and the loop ends once no signal is
        // waiting.
        while (::read(m_fd, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
        }
    }

  private:
    sigset_t m_set;
    sigset_t m_previous;
    int m_fd = -1;
    void (*m_oldPipe)(int) = SIG_DFL;
};

class Daemon {
  public:
    Daemon(Site& site, int listening) {
        // Without a flag for an internal thread the work is left to run(), so handle() and the
        // backend are called on the thread that polls. The port argument is 0 because the socket
        // passed in is already listening; MHD_stop_daemon closes that socket.
        m_daemon = MHD_start_daemon(
            MHD_USE_EPOLL, 0, nullptr, nullptr, handle, &site, MHD_OPTION_LISTEN_SOCKET, listening,
            MHD_OPTION_NOTIFY_COMPLETED, finished, nullptr, MHD_OPTION_CONNECTION_TIMEOUT,
            kConnectionTimeoutSeconds, MHD_OPTION_END);
    }
    Daemon(const Daemon&) = delete;
    Daemon& operator=(const Daemon&) = delete;
    ~Daemon() {
        if (m_daemon) MHD_stop_daemon(m_daemon);
    }

    bool started() const { return m_daemon != nullptr; }
    int pollFd() const { return MHD_get_daemon_info(m_daemon, MHD_DAEMON_INFO_EPOLL_FD)->epoll_fd; }
    // How long poll may sleep: -1, without limit, when libmicrohttpd has no timeout pending, else
    // at most a second; 30000 gives 1000 and 250 stays 250.
    int timeoutMs() const {
        MHD_UNSIGNED_LONG_LONG timeout = 0;
        if (MHD_get_timeout(m_daemon, &timeout) != MHD_YES) return -1;
        return timeout > 1000 ? 1000 : static_cast<int>(timeout);
    }
    void run() { MHD_run(m_daemon); }

  private:
    MHD_Daemon* m_daemon = nullptr;
};

// Serves until a signal to end comes.
void serveUntilEnded(Daemon& daemon, const EndSignals& signals, Browser* browser) {
    pollfd watched[2] = {{daemon.pollFd(), POLLIN, 0}, {signals.fd(), POLLIN, 0}};
    for (;;) {
        // With a browser the loop wakes at least every second, so that reap() runs even when no
        // request comes.
        int ready = ::poll(watched, 2, browser ? 1000 : daemon.timeoutMs());
        if (ready < 0 && errno != EINTR)
            throw std::runtime_error(std::string("poll failed: ") + std::strerror(errno));
        if (watched[1].revents & POLLIN) return signals.take();
        daemon.run();
        if (browser) browser->reap();
    }
}

int serve(const Settings& settings, Backend& backend) {
    EndSignals signals;
    if (signals.fd() < 0) {
        tell(std::string("cannot wait for signals: ") + std::strerror(errno));
        return kExitFailed;
    }
    int listening = listenOnLoopback(settings.port);
    if (listening < 0) return kExitFailed;
    std::string token = randomHex();
    // The first secret goes into the URL and the session cookie; the second is the one expected in
    // X-CSRF-Token.
    Site site(backend, settings, token, randomHex());
    unsigned port = boundPort(listening);
    // Has to come before the daemon takes requests, because the site compares the Host header with
    // this port.
    site.setPort(port);
    Daemon daemon(site, listening);
    if (!daemon.started()) {
        ::close(listening);
        tell("the HTTP server did not start");
        return kExitFailed;
    }
    std::string url = "http://127.0.0.1:" + std::to_string(port) + "/?token=" + token;
    std::printf("Serving the configuration at %s (Ctrl-C ends)\n", url.c_str());
    // stdout is usually buffered in full when it goes to a pipe, so without the flush the address
    // could stay unseen while the loop runs.
    std::fflush(stdout);
    std::unique_ptr<Browser> browser = settings.open ? std::make_unique<Browser>(url) : nullptr;
    serveUntilEnded(daemon, signals, browser.get());
    return kExitOk;
}

}  // namespace

}  // namespace serve

/// The module's entry: serves the page until SIGINT or SIGTERM.
extern "C" NK_EXPORT int nkServeRun(const serve::Settings& settings, serve::Backend& backend) {
    // Keeps exceptions from leaving through the C entry point; a failure becomes one sentence and
    // status 1, after the locals of serve() were destroyed.
    try {
        return serve::serve(settings, backend);
    } catch (const std::exception& error) {
        serve::tell(std::string("the server failed: ") + error.what());
        return serve::kExitFailed;
    }
}
