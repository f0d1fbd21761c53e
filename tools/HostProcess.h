#pragma once

#include <memory>
#include <string>

#include "CMDIFrameWnd.h"
#include "CWinApp.h"
#include "HostCatalogue.h"
#include "HostFiles.h"
#include "WinTypes.h"

class AfModule;

struct HostOptions {
    std::string stationFile;
    std::string userFile;
    /// The installation's base directory (help files in its "help" folder); empty: the folder of
    /// the station file.
    std::string baseDirectory;
    /// Whether the libraries' trace reaches standard error.
    bool trace = false;
    /// Whether the command's --quiet keeps the sentences about the files off standard error.
    bool quiet = false;
    FileUse use;
};

/// The running host, as the application starts it: the application object with its resources
/// and its main frame, the settings files in the store, and the library loaded and started as a
/// module of the host's module framework. Ending it stops the module and frees the library again.
class HostProcess {
  public:
    /// Throws HostError when a settings file is refused or the library does not start.
    explicit HostProcess(const HostOptions& options);
    HostProcess(const HostProcess&) = delete;
    HostProcess& operator=(const HostProcess&) = delete;
    ~HostProcess();

    HostFiles& files() { return m_files; }
    /// Saves the user file; its warnings go to standard error.
    void saveUser();
    /// Loads the files into the store anew, as at the start, the library's tables with them.
    void reloadFiles();
    /// One sentence on standard error: "nkhost: SENTENCE."
    static void tell(const std::string& sentence);
    CMDIFrameWnd& mainFrame() { return m_mainFrame; }
    /// The host's own resource module, the application's resource handle.
    HINSTANCE resources() const { return m_resources.handle(); }
    /// The actions as the application sets them up, on first use.
    HostCatalogue& catalogue();
    /// The library's module object, whose help file names the host's help requests use.
    AfModule& module() { return m_module->module(); }

  private:
    // The host's own string resources, the application's resource handle while they live.
    class Resources {
      public:
        Resources();
        Resources(const Resources&) = delete;
        Resources& operator=(const Resources&) = delete;
        ~Resources();

        HINSTANCE handle() const { return m_handle; }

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

        AfModule& module() { return *m_module; }

      private:
        AfModule* m_module;
    };

    HostFiles::Notice m_notice;
    CWinApp m_application;
    Resources m_resources;
    CMDIFrameWnd m_mainFrame;
    HostFiles m_files;
    std::unique_ptr<Library> m_library;
    std::unique_ptr<StartedModule> m_module;
    // Goes before the module stops.
    std::unique_ptr<HostCatalogue> m_catalogue;
};
