#pragma once

#include "SettingsTree.h"

// Whether two trees hold the same nodes and settings, with the same names, types and values.
inline bool sameTree(const settings_tree::Node& left, const settings_tree::Node& right) {
    if (left.nodes.size() != right.nodes.size() || left.settings.size() != right.settings.size())
        return false;
    for (auto l = left.settings.begin(), r = right.settings.begin(); l != left.settings.end();
         ++l, ++r)
        if (l->first != r->first || l->second.isUInt != r->second.isUInt ||
            l->second.values != r->second.values)
            return false;
    for (auto l = left.nodes.begin(), r = right.nodes.begin(); l != left.nodes.end(); ++l, ++r)
        if (l->first != r->first || !sameTree(*l->second, *r->second)) return false;
    return true;
}
