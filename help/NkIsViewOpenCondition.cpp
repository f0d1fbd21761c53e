// The menu condition that holds while the application's active frame shows a view.
#include "NkIsViewOpenCondition.h"

#include "Afx.h"

bool NkIsViewOpenCondition::isEnabled() {
    CWinApp* application = AfxGetModuleState()->m_pCurrentWinApp;
    CWnd* mainWindow = application ? application->GetMainWnd() : nullptr;
    auto* mainFrame = DYNAMIC_DOWNCAST(CFrameWnd, mainWindow);
    CFrameWnd* activeFrame = mainFrame ? mainFrame->GetActiveFrame() : nullptr;
    return activeFrame && activeFrame->GetActiveView();
}
