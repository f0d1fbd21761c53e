#pragma once

#include <string>

#include "HostProcess.h"
#include "serve/ServeBackend.h"

/// The host's answers to the page: the configuration from the library's classes, and each edit
/// through the library, saved to the file that holds the setting while other programs may save
/// it too. Every call comes on the server's one thread.
class PageBackend : public serve::Backend {
  public:
    explicit PageBackend(HostProcess& host) : m_host(host) {}

    serve::Answer state() override;
    serve::Json version() override;
    serve::Answer change(const std::string& route, const serve::Json& body) override;

  private:
    bool changedOnDisk() const;
    // Loads the files anew; false, with the reason kept, when they cannot be loaded.
    bool reload();
    serve::Json stateJson();
    serve::Json shortTexts() const;
    serve::Json fileJson(const std::string& file, const std::string& fingerprint) const;
    void requireSavable(bool station) const;
    void applyChange(const std::string& route, const serve::Json& body);
    void moveToCategory(const serve::Json& body);
    void setUsedAction(const serve::Json& body);
    void openProject(const serve::Json& body);
    void removeRecent(const serve::Json& body);
    void clearRecent();
    bool savesStation(const std::string& route) const;

    HostProcess& m_host;
    // The store could not load the files again, so it holds no configuration.
    bool m_reloadFailed = false;
    std::string m_reloadProblem;
};
