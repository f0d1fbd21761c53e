#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ZString.h"

// The store's tree. Nodes and settings are found by name with a map search per path element.
namespace settings_tree {

// Deeper nesting is refused, in paths and in files alike.
constexpr std::size_t kMaxDepth = 256;

struct Setting {
    bool isUInt = false;
    // A DS_UINT setting holds only decimal texts of 32-bit numbers.
    std::vector<std::wstring> values;
};

struct Node {
    std::map<std::wstring, std::unique_ptr<Node>, std::less<>> nodes;
    std::map<std::wstring, Setting, std::less<>> settings;
};

// A setting key split at its last dot: the node path (possibly empty, the root) and the name.
struct SettingKey {
    std::wstring_view nodePath;
    std::wstring_view name;
};

// Throws ZBaseException for an empty key or an empty path element.
SettingKey splitKey(std::wstring_view key);
// The path elements; throws for an empty element or a path deeper than kMaxDepth.
std::vector<std::wstring_view> splitPath(std::wstring_view path);

const Node* findNode(const Node& root, std::wstring_view path);
Node* findNode(Node& root, std::wstring_view path);
Node& makeNode(Node& root, std::wstring_view path);
const Setting* findSetting(const Node& root, std::wstring_view key);
Setting* findSetting(Node& root, std::wstring_view key);

// Moves every node and setting of source into target; a setting present in both takes the value
// of source. With createMissing false only settings that target already has are taken.
void merge(Node& target, Node&& source, bool createMissing);

Node& storeRoot();

}  // namespace settings_tree
