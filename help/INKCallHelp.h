#pragma once

#include "IAfInterface.h"
#include "WinTypes.h"
#include "ZString.h"

/// The library's error help for modules that do not link the library.
class INKCallHelp : public IAfInterface {
  public:
    /// The help of a seven-character error number, as callErrorHelp gives it; text is not used.
    virtual HWND showErrorHelp(const ZString& errorNumber, const ZString& text) = 0;
};
