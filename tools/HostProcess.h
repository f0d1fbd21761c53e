#pragma once

#include <memory>
#include <string>

#include "CMDIFrameWnd.h"
#include "CWinApp.h"
#include "HostFiles.h"
#include "WinTypes.h"

class AfModule;

struct HostOptions {
    std::string stationFile;
    std::string userFile;
    // The installation's base directory (help files in its "help" folder); empty: the folder of
    // the station file.
    std::string baseDirectory;
    // Whether the libraries' trace reaches standard error.
    bool trace = false;
};

// The running host, as the application starts it: the application object with its resources
// and its main frame, the settings files in the store, and the library loaded and started as a
// module of the host's module framework. Ending it stops the module and frees the library again.
class HostProcess {
  public:
    // Throws HostError when a settings file is refused or the library does not start.
    explicit HostProcess(const HostOptions& options);
    HostProcess(const HostProcess&) = delete;
    HostProcess& operator=(const HostProcess&) = delete;
    ~HostProcess();

    HostFiles& files() { return m_files; }
    CMDIFrameWnd& mainFrame() { return m_mainFrame; }

  private:
    // The host's own string resources, the application's resource handle while they live.
    class Resources {
      public:
        Resources();
        Resources(const Resources&) = delete;
        Resources& operator=(const Resources&) = delete;
        ~Resources();

      private:
        HINSTANCE m_previous;
        HINSTANCE m_handle;
    };

    // The library, loaded as the host's loader loads it, and freed.
    class Library {
      public:
        Library();
        Library(const Library&) = delete;
        Library& operator=(const Library&) = delete;
        ~Library();

      private:
        HINSTANCE m_handle;
    };

    // The library's module, started by the module framework, and stopped.
    class StartedModule {
      public:
        StartedModule();
        StartedModule(const StartedModule&) = delete;
        StartedModule& operator=(const StartedModule&) = delete;
        ~StartedModule();

      private:
        AfModule* m_module;
    };

    CWinApp m_application;
    Resources m_resources;
    CMDIFrameWnd m_mainFrame;
    HostFiles m_files;
    std::unique_ptr<Library> m_library;
    std::unique_ptr<StartedModule> m_module;
};
