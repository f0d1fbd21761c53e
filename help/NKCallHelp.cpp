// The registry's error help interface, passed on to the online help.
#include "NKCallHelp.h"

#include "NKHelp.h"

HWND NKCallHelp::showErrorHelp(const ZString& errorNumber, const ZString& text) {
    return ::callErrorHelp(errorNumber.c_str(), text);
}
