#pragma once

// What the action catalogue holds, as its callers see it.
#include <map>

#include "CUIntArray.h"
#include "NKUsedActions.h"
#include "NkActionCategory.h"

// The categories of the test actions Open, Save and Copy that have one.
inline std::map<ZString, ZString> categoriesHeld() {
    std::map<ZString, ZString> held;
    for (const wchar_t* action : {L"Open", L"Save", L"Copy"}) {
        CString category = NkActionCategory::getInstance()->getCategory(action);
        if (!category.IsEmpty()) held[action] = category.str();
    }
    return held;
}

inline std::map<unsigned, ZString> usedActionsHeld(NKUsedActions& used) {
    std::map<unsigned, ZString> held;
    CUIntArray ids;
    used.getAllIds(ids);
    for (INT_PTR index = 0; index < ids.GetSize(); ++index)
        used.getAction(held[ids[index]], ids[index]);
    return held;
}
