#pragma once

#include "ZString.h"

// The library's constant setting keys and texts, made in the library's fixed order of static
// objects.
extern const ZString kActionCategoryNode;
extern const ZString kHelpMainFileName;
extern const ZString kHelpMainWindowName;
extern const ZString kHelpErrorFileName;
extern const ZString kHelpPrjErrorFileName;
extern const ZString kHelpInfoStatus;
extern const ZString kMruList;
extern const ZString kLastProjectsCount;
extern const ZString kStartInteractionAction;
extern const ZString kEmptyText;
extern const ZString kUsedActionsNode;
extern const ZString kHideMenuItemNode;
