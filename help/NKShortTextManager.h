#pragma once

#include "IAfShortTextManager.h"

// The process-wide provider of the short texts of actions.
class NKShortTextManager : public IAfShortTextManager {
public:
    static NKShortTextManager* getInstance() { return &sm_Instance; }

    NKShortTextManager(const NKShortTextManager&) = default;
    NKShortTextManager& operator=(const NKShortTextManager&) = default;
    // Withdraws the registration with the action framework first.
    ~NKShortTextManager() override;

    bool getShortText(ZString& text, const ZString& key) const override;

private:
    NKShortTextManager() = default;

    static NKShortTextManager sm_Instance;
};
