#pragma once

#include <string_view>

#include "SettingsTree.h"
#include "ZString.h"

/// Reading one setting found in the store's tree, alike for full keys and for names in a node.
namespace settings_read {

/// The key of name below the node at nodePath (name alone below the root), name as code units.
ZString keyOf(const ZString& nodePath, const ZString& name);

/// The setting name, one element without a dot, in the node at nodePath, a path already
/// checked; null when the node or the setting is missing.
const settings_tree::Setting* inNode(std::wstring_view nodePath, std::wstring_view name);

/// 0 for a missing setting.
unsigned countOf(const settings_tree::Setting* setting);
/// The empty text for a missing setting or value.
ZString stringAt(const settings_tree::Setting* setting, unsigned index);
/// 0 for a missing setting or value, or one that is no 32-bit number.
unsigned uintAt(const settings_tree::Setting* setting, unsigned index);

}  // namespace settings_read
