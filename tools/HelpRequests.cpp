// The host's help requests, each made as its GUI code makes it.
#include "HelpRequests.h"

#include "AfInterfaceRegistrator.h"
#include "AfModule.h"
#include "CWnd.h"
#include "HostError.h"
#include "HostProcess.h"
#include "INKCallHelp.h"
#include "NKHelp.h"
#include "ZOrbPath.h"
#include "ZSettings.h"

namespace help_requests {

namespace {

// Makes each help request by calling the library's help functions with arguments like those of the
// host's GUI, and hands back the window they return. context needs a control to ask for, error
// goes through the interface registry, and the others call directly.
const ZString kMainFileName(L"USER.SYSTEM.GUI.HELP.MAIN_FILE_NAME");
const ZString kHelpInterface(L"INKCallHelp");
constexpr UINT kControlId = 1001;

}  // namespace

ZString mainFileBaseName() {
    return ZSettings::getStringSetting(kMainFileName, 0);
}

ZString belowBase(const ZString& file) {
    // The slash belongs to the prefix: with the base /opt/app, "/opt/app/help/a.chm" becomes
    // "help/a.chm", while "/opt/app2/a.chm" stays whole.
    ZString base = getOrbPath(true) + L"/";
    return file.compare(0, base.size(), base) == 0 ? file.mid(base.size()) : file;
}

HWND context(HostProcess& host, DWORD contextId, const ZString& baseName) {
    // The control the user pressed F1 on, in the main frame.
    CWnd control;
    control.Create(nullptr, L"Span length", WS_CHILD | WS_VISIBLE, RECT{}, &host.mainFrame(),
                   kControlId);
    // The request holds the control's window handle, so the control must live until callHelp
    // returns.
    HELPINFO request{sizeof(HELPINFO),      HELPINFO_WINDOW, static_cast<int>(kControlId),
                     control.GetSafeHwnd(), contextId,       POINT{}};
    return callHelp(&request, baseName, 0);
}

HWND keyword(HostProcess& host, const ZString& keyword, const ZString& baseName) {
    return callHelp(keyword.c_str(), host.module().getHelpFileName(baseName));
}

HWND main(unsigned long command) {
    return callMainHelp(command);
}

HWND topic(const ZString& topic) {
    return NKHelp::callHelpTopic(topic);
}

HWND error(const ZString& errorNumber) {
    IAfInterface* created = AfInterfaceRegistry::createInterface(kHelpInterface);
    if (!created) throw HostError(kExitFailed, "the library registered no help interface");
    // The cast is not checked: whatever is registered under kHelpInterface must be an INKCallHelp.
    // The object is released only after this call.
    HWND window = static_cast<INKCallHelp*>(created)->showErrorHelp(errorNumber, ZString());
    created->release();
    return window;
}

}  // namespace help_requests
