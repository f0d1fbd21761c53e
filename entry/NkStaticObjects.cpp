// Every process-wide object of the library, in the one order in which loading makes them and
// unloading destroys them again (in reverse): the trace switch first, the module object last.
#include "AfBaseClass.h"
#include "AfInterfaceRegistrator.h"
#include "Module.h"
#include "NKAdditionalToolbarActions.h"
#include "NKCallHelp.h"
#include "NKShortTextManager.h"
#include "NkActionCategory.h"
#include "NkAlwaysTrueCondition.h"
#include "NkIsViewOpenCondition.h"
#include "NkSettingKeys.h"
#include "ZModuleFlags.h"

namespace {
constexpr int kInterfaceKind = 20;
constexpr long kInterfaceFlags = 0;
}  // namespace

ZModuleFlags g_NKToolsTrace;
NkActionCategory NkActionCategory::sm_Instance;
const ZString kActionCategoryNode(L"STATION.NKTools.ActionCategory");
NKAdditionalToolbarActions NKAdditionalToolbarActions::sm_Instance;
static AfInterfaceRegistrator s_alwaysTrueCondition(
    L"None:INkEnableDisableMenue", kInterfaceKind,
    &AfBaseClass<NkAlwaysTrueCondition>::createInstance, L"NKTools", kInterfaceFlags);
static AfInterfaceRegistrator s_callHelp(L"INKCallHelp", kInterfaceKind,
                                         &AfBaseClass<NKCallHelp>::createInstance, L"NKTools",
                                         kInterfaceFlags);
const ZString kHelpMainFileName(L"USER.SYSTEM.GUI.HELP.MAIN_FILE_NAME");
const ZString kHelpMainWindowName(L"USER.SYSTEM.GUI.HELP.MAIN_WINDOW_NAME");
const ZString kHelpErrorFileName(L"USER.SYSTEM.GUI.HELP.ERROR_FILE_NAME");
const ZString kHelpPrjErrorFileName(L"USER.SYSTEM.GUI.HELP.PRJ_ERROR_FILE_NAME");
const ZString kHelpInfoStatus(L"USER.SYSTEM.GUI.HELP.INFO_STATUS");
static AfInterfaceRegistrator s_viewOpenCondition(
    L"NkIsViewOpenCondition:INkEnableDisableMenue", kInterfaceKind,
    &AfBaseClass<NkIsViewOpenCondition>::createInstance, L"NKTools", kInterfaceFlags);
const ZString kMruList(L"USER.SYSTEM.GUI.MRU");
const ZString kLastProjectsCount(L"USER.SYSTEM.GUI.LAST_PROJECTS_COUNT");
const ZString kStartInteractionAction(L"XGedStartInteractionAction");
const ZString kEmptyText;
NKShortTextManager NKShortTextManager::sm_Instance;
const ZString kUsedActionsNode(L"STATION.NKTools.UsedActions");
const ZString kHideMenuItemNode(L"STATION.SYSTEM.HideMenuItem");
Module g_NKToolsModule;
