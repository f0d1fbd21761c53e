// The short texts of actions from string resources, and the caption of the current window.
#include "NKShortTextManager.h"

#include "AfActionManager.h"
#include "Afx.h"
#include "GfDialogManager.h"
#include "Module.h"
#include "NkSettingKeys.h"
#include "NkStringConversion.h"

namespace {

constexpr unsigned kFirstChainId = 35001;
constexpr unsigned kLastChainId = 38999;

bool isChainId(unsigned id) {
    return id >= kFirstChainId && id <= kLastChainId;
}

// The part after the first line feed, up to the second; a text without one stays whole.
void keepSecondLine(ZString& text) {
    ZString::size_type first = text.find(L'\n');
    if (first == ZString::npos) return;
    ZString::size_type second = text.find(L'\n', first + 1);
    text = text.mid(first + 1, second == ZString::npos ? ZString::npos : second - first - 1);
}

// The name that an interaction action's "/Name:" parameter gives.
ZString interactionName(const ZString& actionString) {
    ZString name(actionString);
    name.replaceSubstr(kStartInteractionAction, kEmptyText, true, false);
    name.trimLeft();
    name.replaceSubstr(L"/Name:", kEmptyText, true, false);
    name.trimLeft();
    ZString::size_type parameters = name.find(L'/');
    if (parameters != ZString::npos) name.erase(parameters);
    name.trimRight();
    return name;
}

}  // namespace

NKShortTextManager* NKShortTextManager::getInstance() {
    return &sm_Instance;
}

NKShortTextManager::~NKShortTextManager() {
    AfActionManager* actions = AfActionManager::getInstance();
    if (actions->getShortTextManager() == this) actions->registerShortTextManager(nullptr);
}

bool NKShortTextManager::getShortText(ZString& text, const ZString& key) const {
    if (key.isEmpty()) return false;
    auto found = m_ids.find(key);
    if (found == m_ids.end()) return false;
    unsigned id = found->second;
    if (id == 0) return !text.isEmpty();
    if (isChainId(id)) {
        CString loaded;
        loaded.LoadString(id);
        convGuiStringToZString(loaded.GetString(), text);
    } else {
        text.loadResString(id, g_NKToolsModule.getResourceHandle());
    }
    keepSecondLine(text);
    return !text.isEmpty();
}

bool NKShortTextManager::getShortTextID(unsigned int& id, const ZString& key, bool all) const {
    id = 0;
    if (key.isEmpty()) return false;
    auto found = m_ids.find(key);
    if (found == m_ids.end()) return false;
    id = found->second;
    if (all) return true;
    if (isChainId(id)) id = 0;
    return id != 0;
}

void NKShortTextManager::addShortTextID(const ZString& key, unsigned int id) {
    m_ids[key] = id;
}

void NKShortTextManager::setShortTextID(const ZString& actionString, unsigned int id) {
    ZString::size_type parameters = actionString.find(L'/');
    if (parameters == ZString::npos) {
        addShortTextID(actionString, id);
        return;
    }
    ZString key = actionString.mid(0, parameters);
    key.trimRight();
    if (key == kStartInteractionAction) key = interactionName(actionString);
    auto [entry, added] = m_ids.emplace(std::move(key), id);
    if (!added) entry->second = 0;
}

void NKShortTextManager::clear() {
    m_ids.clear();
    AfActionManager::getInstance()->registerShortTextManager(this);
}

void NKShortTextManager::getCurrentWindowText(ZString& text, IGfWind* window) const {
    auto* last = dynamic_cast<CWnd*>(GfDialogManager::instance()->getLastWind(window, false));
    if (last && IsWindowVisible(last->GetSafeHwnd())) {
        CString caption;
        last->GetWindowText(caption);
        convGuiStringToZString(caption.GetString(), text);
    }
    CWinThread* thread = AfxGetThread();
    if (text.isEmpty() && thread) {
        if (auto* frame = DYNAMIC_DOWNCAST(CFrameWnd, thread->GetMainWnd()))
            convGuiStringToZString(frame->GetTitle().GetString(), text);
    }
    if (text.isEmpty() && AfxGetApp()) convGuiStringToZString(AfxGetApp()->m_pszAppName, text);
}
