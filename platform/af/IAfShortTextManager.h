#pragma once

#include "NkExport.h"
#include "ZString.h"

/// What the action framework asks for the short description of an action.
class NK_EXPORT IAfShortTextManager {
  public:
    virtual ~IAfShortTextManager();
    /// True and the text when there is a short text for the key.
    virtual bool getShortText(ZString& text, const ZString& key) const = 0;
};
