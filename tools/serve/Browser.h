#pragma once

#include <sys/types.h>
#include <string>

namespace serve {

/// The browser opened on a 0600 page that forwards to the URL, so the token is never on a command
/// line; the page is removed when this ends.
class Browser {
  public:
    /// Writes the page and runs xdg-open on it; when that cannot be done, tells why in one
    /// sentence on standard error and the server goes on.
    explicit Browser(const std::string& url);
    Browser(const Browser&) = delete;
    Browser& operator=(const Browser&) = delete;
    ~Browser();

    /// Collects xdg-open once it has ended.
    void reap();

  private:
    bool writePage(const std::string& url);
    void start();

    std::string m_folder;
    bool m_ownFolder = false;
    std::string m_page;
    pid_t m_opener = -1;
};

}  // namespace serve
