// The framework's modules: the registry by name, the life-cycle points, the resource module and
// the names of MDI resource libraries and help files.
#include "AfModule.h"

#include <map>

#include "NeverDestroyed.h"
#include "NoCase.h"
#include "WinApi.h"
#include "ZLifecycleLog.h"
#include "ZMultiLangString.h"
#include "ZOrbPath.h"

namespace {

std::map<ZString, AfModule*>& registry() {
    static NeverDestroyed<std::map<ZString, AfModule*>> modules;
    return modules.get();
}

// Multi-language strings name their modules; this framework resolves them.
const bool kResolverInstalled = [] {
    ZMultiLangString::setModuleResolver([](const ZString& name) -> void* {
        AfModule* module = AfModule::findModule(name);
        return module ? module->getResourceHandle() : nullptr;
    });
    return true;
}();

}  // namespace

AfModule::AfModule(const wchar_t* name, bool autoLoad, double priority)
    : m_name(name), m_autoLoad(autoLoad), m_priority(priority) {
    AfModule::registerModul();
}

AfModule::~AfModule() {
    AfModule::unregisterModul();
    if (m_resources) FreeLibrary(m_resources);
}

const char* AfModule::getClassName() const {
    return "AfModule";
}

bool AfModule::init() {
    return true;
}

bool AfModule::initGui() {
    return true;
}

bool AfModule::exit() {
    return true;
}

ZString AfModule::getErrorString() const {
    return ZString();
}

bool AfModule::registerModul() {
    auto [where, added] = registry().emplace(m_name, this);
    if (added) ZLifecycleLog::note(ZLifecycleEvent::Kind::Registered, "module", m_name);
    return where->second == this;
}

bool AfModule::unregisterModul() {
    auto found = registry().find(m_name);
    if (found == registry().end() || found->second != this) return false;
    registry().erase(found);
    ZLifecycleLog::note(ZLifecycleEvent::Kind::Withdrawn, "module", m_name);
    return true;
}

bool AfModule::baseInit() {
    initTrace();
    return init();
}

bool AfModule::baseExit() {
    return exit();
}

bool AfModule::baseInitGui() {
    return initGui();
}

ZString AfModule::calculateMdiResDllName(const ZString& layerName) const {
    return layerName + L"MdiRes.dll";
}

void* AfModule::getResourceHandle() {
    if (!m_resources) m_resources = LoadLibraryW((m_name + L"Res.dll").c_str());
    return m_resources;
}

ZString AfModule::getHelpFileName(const ZString& baseName) const {
    ZString file = getOrbPath(true) + L"/help/" + baseName;
    return endsWithNoCase(baseName, L".chm") ? file : file + L".chm";
}

AfModule* AfModule::findModule(const ZString& name) {
    auto found = registry().find(name);
    return found == registry().end() ? nullptr : found->second;
}
