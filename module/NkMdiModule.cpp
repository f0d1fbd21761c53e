// The base of the host's MDI modules: their MDI resource library, and the developer configuration
// read at module start.
#include "NkMdiModule.h"

#include "ZAssertAndTrace.h"
#include "ZBaseException.h"
#include "ZFileName.h"
#include "ZModuleFlags.h"
#include "ZOrbPath.h"
#include "ZOs.h"
#include "ZSettings.h"

namespace {
// The source the module's reports have always named, and their lines there.
constexpr char kSourceFile[] = ".\\NkMdiModule.cpp";
constexpr int kStartAssertionLine = 43;
constexpr int kLoadFailureLine = 139;
}  // namespace

NkMdiModule::NkMdiModule(const wchar_t* name, bool autoLoad, double priority)
    : AfModule(name, autoLoad, priority) {}

NkMdiModule::~NkMdiModule() = default;

bool NkMdiModule::baseInit() {
    bool result = AfModule::baseInit();
    ZAssertAndTrace().outputAssertMsgAct(ZASSERT_FAILURE_TEXT(false), kSourceFile,
                                         kStartAssertionLine);
    if (!m_mdiResDLL) m_mdiResDLL = loadMdiResDLL();
    if (isDeveloperMode()) readDeveloperConfiguration();
    return result;
}

bool NkMdiModule::baseExit() {
    bool result = AfModule::baseExit();
    if (m_mdiResDLL) {
        ZOs::afxFreeLibrary(m_mdiResDLL);
        m_mdiResDLL = nullptr;
    }
    return result;
}

void* NkMdiModule::getMdiResDLLHandle() {
    if (!m_mdiResDLL) m_mdiResDLL = loadMdiResDLL();
    return m_mdiResDLL;
}

void* NkMdiModule::loadMdiResDLL() {
    ZString name = calculateMdiResDllName(getLayerName());
    void* handle = ZOs::afxLoadLibrary(name);
    if (!handle && g_NKToolsTrace.isOn())
        ZAssertAndTrace(kSourceFile, kLoadFailureLine)
            .outputDbgFormString(L"Laden der MDI-Ressource " + name + L" f\u00FCr " +
                                 getLayerName() + L" ging schief.");
    return handle;
}

bool NkMdiModule::isDeveloperMode() const {
    try {
        ZString value;
        return ZOs::getEnv(L"QV4_DEVMODE", value) && value.compareNoCase(L"_ON_") == 0;
    } catch (ZBaseException& error) {
        error.fixMessage();
        return false;
    }
}

void NkMdiModule::readDeveloperConfiguration() const {
    ZFileName file(getOrbPath(true) + L"\\cfg\\" + getLayerName() + L".xml");
    if (file.existFile())
        ZSettings::readSettings(file.getFullName(), ZSettings::createMissing, ZString());
}
