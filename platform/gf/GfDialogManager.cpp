// The GUI framework's record of the window the user worked in last, overall and per window.
#include "GfDialogManager.h"

#include "NeverDestroyed.h"

IGfWind::~IGfWind() = default;

GfDialogManager* GfDialogManager::instance() {
    static NeverDestroyed<GfDialogManager> manager;
    return &manager.get();
}

IGfWind* GfDialogManager::getLastWind(IGfWind* window, bool exact) const {
    auto own = m_lastOf.find(window);
    if (own != m_lastOf.end()) return own->second;
    return exact && window ? nullptr : m_last;
}

void GfDialogManager::setLastWind(IGfWind* last, IGfWind* forWindow) {
    if (!forWindow) {
        m_last = last;
    } else if (last) {
        m_lastOf[forWindow] = last;
    } else {
        m_lastOf.erase(forWindow);
    }
}
