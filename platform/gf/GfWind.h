#pragma once

#include "IGfWind.h"

/// An MFC window class TWnd made a window of the GUI framework: GfWind<CWnd>, GfWind<CFrameWnd>.
template <class TWnd>
class GfWind : public TWnd, public IGfWind {};
