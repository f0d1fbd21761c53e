#pragma once

#include <vector>

#include "ZString.h"

/// The settings of the store below a node, as the host reads them back.
namespace store_view {

struct Setting {
    ZString key;
    std::vector<ZString> values;
    /// A DS_UINT setting, whose values are the decimal digits of numbers.
    bool isNumber = false;

    bool operator==(const Setting& other) const {
        return key == other.key && values == other.values && isNumber == other.isNumber;
    }
};

/// Every setting at or below the node, node by node in ascending name order, each node's own
/// settings before its sub-nodes. Empty for a node that does not exist.
std::vector<Setting> collect(const ZString& nodePath);
bool nodeExists(const ZString& nodePath);
/// The names of the store's top-level nodes and settings.
std::vector<ZString> topLevelNames();

}  // namespace store_view
