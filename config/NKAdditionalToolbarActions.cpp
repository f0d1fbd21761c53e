// The in-memory registry of custom toolbar buttons and the free ids from 48001 on.
#include "NKAdditionalToolbarActions.h"

namespace {
constexpr unsigned int kFirstCustomId = 48001;
}  // namespace

void NKAdditionalToolbarActions::addCustomToolbarData(const CUSTOM_TOOLBAR_DATA& data) {
    records[data.id] = data;
}

void NKAdditionalToolbarActions::removeCustomToolbarData(unsigned int id) {
    records.erase(id);
}

void NKAdditionalToolbarActions::clear() {
    records.clear();
}

bool NKAdditionalToolbarActions::getCustomToolbarData(CUSTOM_TOOLBAR_DATA& data,
                                                      unsigned int id) const {
    data.id = id;
    auto found = records.find(id);
    if (found == records.end()) {
        data.text.makeEmpty();
        data.tooltip.makeEmpty();
        data.action.makeEmpty();
        return false;
    }
    data.text = found->second.text;
    data.tooltip = found->second.tooltip;
    data.action = found->second.action;
    return true;
}

bool NKAdditionalToolbarActions::getTooltip(ZString& tooltip, unsigned int id) const {
    CUSTOM_TOOLBAR_DATA data;
    if (!getCustomToolbarData(data, id)) return false;
    tooltip = data.tooltip;
    return !tooltip.isEmpty();
}

bool NKAdditionalToolbarActions::getAction(ZString& action, unsigned int id) const {
    CUSTOM_TOOLBAR_DATA data;
    if (!getCustomToolbarData(data, id)) return false;
    action = data.action;
    return !action.isEmpty();
}

unsigned int NKAdditionalToolbarActions::getNextFreeID() const {
    unsigned int candidate = kFirstCustomId;
    for (auto used = records.lower_bound(candidate);
         used != records.end() && used->first == candidate; ++used)
        ++candidate;
    return candidate;
}

void NKAdditionalToolbarActions::getAllData(std::vector<CUSTOM_TOOLBAR_DATA>& data) const {
    std::vector<CUSTOM_TOOLBAR_DATA>().swap(data);
    data.reserve(records.size());
    for (const auto& record : records) data.push_back(record.second);
}
