#pragma once

// The MFC classes and functions of this platform.
#include "AfxExtension.h"
#include "AfxModuleState.h"
#include "CDynLinkLibrary.h"
#include "CFrameWnd.h"
#include "CMDIChildWnd.h"
#include "CMDIFrameWnd.h"
#include "CMenu.h"
#include "CObject.h"
#include "CString.h"
#include "CStringArray.h"
#include "CUIntArray.h"
#include "CView.h"
#include "CWinApp.h"
#include "CWinThread.h"
#include "CWnd.h"
#include "WinApi.h"
