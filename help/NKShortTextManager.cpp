#include "NKShortTextManager.h"

#include "AfActionManager.h"

NKShortTextManager::~NKShortTextManager() {
    AfActionManager* actions = AfActionManager::getInstance();
    if (actions->getShortTextManager() == this) actions->registerShortTextManager(nullptr);
}

bool NKShortTextManager::getShortText(ZString&, const ZString&) const { return false; }
