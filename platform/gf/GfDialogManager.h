#pragma once

#include <map>

#include "IGfWind.h"
#include "NkExport.h"

template <class T>
class NeverDestroyed;

/// Knows the window the user worked in last: one for the whole application, and one for each
/// window that has its own.
class NK_EXPORT GfDialogManager {
  public:
    static GfDialogManager* instance();

    /// The last window of window; unless exact, a window without one of its own (or null) gives
    /// the application's last window. Null when there is none.
    IGfWind* getLastWind(IGfWind* window, bool exact) const;
    /// Host side: for is null for the application's last window. A null last forgets it.
    void setLastWind(IGfWind* last, IGfWind* forWindow = nullptr);

  private:
    friend class NeverDestroyed<GfDialogManager>;
    GfDialogManager() = default;

    IGfWind* m_last = nullptr;
    std::map<IGfWind*, IGfWind*> m_lastOf;
};
