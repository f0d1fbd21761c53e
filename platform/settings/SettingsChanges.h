#pragma once

#include <map>
#include <optional>
#include <set>
#include <string_view>

#include "SettingsTree.h"

/// What the store's callers changed since the files holding it were read or saved: for each
/// setting changed, what it was before (nothing: it was not there). A save applies these changes
/// onto a file that another process has saved meanwhile. Only settings below the top-level nodes
/// of files read or saved whole are followed; a cleared store follows none again.
namespace settings_changes {

using Original = std::optional<settings_tree::Setting>;
/// Full keys in code-unit order, so that the keys below a node are neighbours.
using Originals = std::map<settings_tree::Units, Original, settings_tree::UnitOrder>;

/// The setting at key (in the store's tree root) is about to change or go.
void beforeChange(const settings_tree::Node& root, std::wstring_view key);
/// The node at path (empty: the root) is about to lose its settings, and its sub-nodes when
/// recursive.
void beforeClear(std::wstring_view path, const settings_tree::Node& node, bool recursive);
/// A file read whole holds these top-level nodes: follow them from now on and forget what was
/// changed below them.
void follow(const settings_tree::Node& fileRoot);
/// A file saved holds this top-level node: follow it from now on.
void keepFollowing(std::wstring_view topLevelNode);
/// The changes below the node at path are in a file now.
void forgetBelow(std::wstring_view path);
/// The changes below the node at path (empty: all), ascending by key.
Originals changesBelow(std::wstring_view path);

}  // namespace settings_changes
