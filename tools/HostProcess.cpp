// Starting the host as the application starts: application, settings files and the library as a
// module; ending it in reverse.
#include "HostProcess.h"

#include <cstdio>
#include <filesystem>

#include "AfModule.h"
#include "AfxModuleState.h"
#include "HostError.h"
#include "WinApi.h"
#include "ZAssertAndTrace.h"
#include "ZOrbPath.h"
#include "ZSNodeHandle.h"

namespace {

constexpr wchar_t kApplicationName[] = L"nkhost";
constexpr wchar_t kResources[] = L"nkhostRes.dll";
constexpr wchar_t kLibrary[] = L"NKTools.dll";
constexpr wchar_t kModuleName[] = L"NKTools";

void discardTrace(const ZTraceRecord&) {}

void discardSentence(const std::string&) {}

ZString baseDirectoryFor(const HostOptions& options) {
    if (!options.baseDirectory.empty()) return ZString::fromFileName(options.baseDirectory);
    std::filesystem::path station = std::filesystem::absolute(options.stationFile);
    return ZString::fromFileName(station.parent_path().string());
}

}  // namespace

HostProcess::HostProcess(const HostOptions& options)
    : m_notice(options.quiet ? HostFiles::Notice(discardSentence) : HostFiles::Notice(tell)),
      m_application(kApplicationName),
      m_files(options.stationFile, options.userFile, options.use) {
    if (!options.trace) ZAssertAndTrace::setSink(discardTrace);
    m_mainFrame.Create(nullptr, kApplicationName, WS_VISIBLE, RECT{}, nullptr, 0);
    m_application.m_pMainWnd = &m_mainFrame;
    setOrbPath(baseDirectoryFor(options));
    m_files.load(m_notice);
    m_library = std::make_unique<Library>();
    m_module = std::make_unique<StartedModule>();
}

HostProcess::~HostProcess() {
    m_catalogue.reset();
    m_module.reset();
    m_library.reset();
    m_application.m_pMainWnd = nullptr;
}

void HostProcess::tell(const std::string& sentence) {
    std::fprintf(stderr, "nkhost: %s.\n", sentence.c_str());
}

void HostProcess::saveUser() {
    m_files.saveUser(tell);
}

// The catalogue goes first, as its tables come from the store; reading the files whole makes the
// store follow them again, so what clearing them changed is forgotten.
void HostProcess::reloadFiles() {
    m_catalogue.reset();
    ZSNodeHandle(L"STATION").clearNode(true);
    ZSNodeHandle(L"USER").clearNode(true);
    m_files.load(m_notice);
}

HostCatalogue& HostProcess::catalogue() {
    if (!m_catalogue) m_catalogue = std::make_unique<HostCatalogue>();
    return *m_catalogue;
}

HostProcess::Resources::Resources()
    : m_previous(AfxGetResourceHandle()), m_handle(LoadLibraryW(kResources)) {
    if (!m_handle) throw HostError(kExitFailed, "cannot load the host's resources nkhostRes.dll");
    AfxSetResourceHandle(m_handle);
}

HostProcess::Resources::~Resources() {
    AfxSetResourceHandle(m_previous);
    FreeLibrary(m_handle);
}

HostProcess::Library::Library() : m_handle(LoadLibraryW(kLibrary)) {
    if (!m_handle) throw HostError(kExitFailed, "cannot load the library NKTools.dll");
}

HostProcess::Library::~Library() {
    FreeLibrary(m_handle);
}

HostProcess::StartedModule::StartedModule() : m_module(AfModule::findModule(kModuleName)) {
    if (!m_module || !m_module->baseInit() || !m_module->baseInitGui())
        throw HostError(kExitFailed, "the library NKTools.dll did not start as a module");
}

HostProcess::StartedModule::~StartedModule() {
    m_module->baseExit();
}
