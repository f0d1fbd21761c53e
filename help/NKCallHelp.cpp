#include "NKCallHelp.h"

// The online help dispatcher is not part of the library yet: no help is shown.
HWND NKCallHelp::showErrorHelp(const ZString&, const ZString&) {
    return nullptr;
}
