// MFC's module, thread and application state: the resource handle, the current thread and
// application, and extension modules joining the resource chain.
#include <unistd.h>

#include <climits>
#include <string>

#include "AfxExtension.h"
#include "AfxModuleState.h"
#include "CDynLinkLibrary.h"
#include "CWinApp.h"
#include "WinApi.h"
#include "WinModel.h"
#include "WinTestHooks.h"

namespace {

struct ThreadState {
    CWinThread* current = nullptr;
    bool failInit = false;
};

ThreadState& threadState() {
    static ThreadState state;
    return state;
}

std::wstring programName() {
    char path[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    std::string name = length > 0 ? std::string(path, static_cast<std::size_t>(length)) : "program";
    return win_model::fromFileName(name.substr(name.rfind('/') + 1));
}

}  // namespace

AFX_MODULE_STATE* AfxGetModuleState() {
    static AFX_MODULE_STATE state;
    return &state;
}

HINSTANCE AfxGetResourceHandle() {
    return AfxGetModuleState()->m_hCurrentResourceHandle;
}

void AfxSetResourceHandle(HINSTANCE resource) {
    if (!resource) win_model::misuse("AfxSetResourceHandle: null handle");
    AfxGetModuleState()->m_hCurrentResourceHandle = resource;
}

HINSTANCE win_model::findStringResource(UINT id, std::wstring_view& text) {
    AFX_MODULE_STATE* state = AfxGetModuleState();
    auto has = [&](HINSTANCE instance) { return !(text = stringResource(instance, id)).empty(); };
    if (has(state->m_hCurrentResourceHandle)) return state->m_hCurrentResourceHandle;
    for (CDynLinkLibrary* library = state->m_libraryList; library; library = library->m_pNextDLL)
        if (!library->m_bSystem && has(library->m_hResource)) return library->m_hResource;
    if (has(state->m_hCurrentInstanceHandle)) return state->m_hCurrentInstanceHandle;
    return nullptr;
}

HINSTANCE AfxFindStringResourceHandle(UINT id) {
    std::wstring_view text;
    return win_model::findStringResource(id, text);
}

CWinThread::CWinThread() {
    threadState().current = this;
}

CWinThread::~CWinThread() {
    if (threadState().current == this) threadState().current = nullptr;
}

CWinThread* AfxGetThread() {
    return threadState().current;
}

CWinApp::CWinApp(LPCWSTR appName) : m_appName(appName ? appName : programName()) {
    AFX_MODULE_STATE* state = AfxGetModuleState();
    if (state->m_pCurrentWinApp)
        win_model::misuse("CWinApp: there is an application object already");
    m_pszAppName = m_appName.c_str();
    state->m_pCurrentWinApp = this;
    state->m_lpszCurrentAppName = m_pszAppName;
    state->m_hCurrentInstanceHandle = GetModuleHandleW(nullptr);
    if (!state->m_hCurrentResourceHandle)
        state->m_hCurrentResourceHandle = state->m_hCurrentInstanceHandle;
}

CWinApp::~CWinApp() {
    AFX_MODULE_STATE* state = AfxGetModuleState();
    if (state->m_pCurrentWinApp != this) return;
    state->m_pCurrentWinApp = nullptr;
    state->m_lpszCurrentAppName = nullptr;
}

CWinApp* AfxGetApp() {
    return AfxGetModuleState()->m_pCurrentWinApp;
}

CDynLinkLibrary::CDynLinkLibrary(AFX_EXTENSION_MODULE& state, BOOL system)
    : m_hModule(state.hModule), m_hResource(state.hResource), m_bSystem(system) {
    join();
}

CDynLinkLibrary::CDynLinkLibrary(HINSTANCE module, HINSTANCE resource)
    : m_hModule(module), m_hResource(resource), m_bSystem(FALSE) {
    join();
}

void CDynLinkLibrary::join() {
    AFX_MODULE_STATE* state = AfxGetModuleState();
    m_pNextDLL = state->m_libraryList;
    state->m_libraryList = this;
}

CDynLinkLibrary::~CDynLinkLibrary() {
    for (CDynLinkLibrary** link = &AfxGetModuleState()->m_libraryList; *link;
         link = &(*link)->m_pNextDLL) {
        if (*link == this) {
            *link = m_pNextDLL;
            return;
        }
    }
}

BOOL AfxInitExtensionModule(AFX_EXTENSION_MODULE& state, HMODULE module) {
    if (threadState().failInit) return FALSE;
    state.bInitialized = TRUE;
    state.hModule = module;
    state.hResource = module;
    return TRUE;
}

void AfxTermExtensionModule(AFX_EXTENSION_MODULE& state, BOOL all) {
    if (!state.bInitialized) return;
    CDynLinkLibrary* library = AfxGetModuleState()->m_libraryList;
    while (library) {
        CDynLinkLibrary* next = library->m_pNextDLL;
        if (all || library->m_hModule == state.hModule) delete library;
        library = next;
    }
}

HINSTANCE AfxLoadLibrary(LPCWSTR fileName) {
    return LoadLibraryW(fileName);
}

BOOL AfxFreeLibrary(HINSTANCE library) {
    return FreeLibrary(library);
}

namespace win_test {

void failInitExtensionModule(bool fail) {
    threadState().failInit = fail;
}

}  // namespace win_test
