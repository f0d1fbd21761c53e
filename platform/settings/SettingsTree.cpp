#include "SettingsTree.h"

#include "NeverDestroyed.h"
#include "ZBaseException.h"

namespace settings_tree {

namespace {

[[noreturn]] void refusePath(std::wstring_view path, const char* reason) {
    throw ZBaseException(ZString("settings path \"") + ZString(std::wstring(path)) + L"\": " +
                         ZString(reason));
}

// Calls visit with each element of a non-empty path until it returns false; refuses an empty
// element and a path deeper than kMaxDepth among the elements it reaches.
template <typename Visit>
void forEachElement(std::wstring_view path, Visit visit) {
    std::size_t depth = 0;
    std::size_t start = 0;
    while (true) {
        std::size_t dot = path.find(L'.', start);
        std::wstring_view element =
            path.substr(start, dot == std::wstring_view::npos ? dot : dot - start);
        if (element.empty()) refusePath(path, "empty path element");
        if (++depth > kMaxDepth) refusePath(path, "nested too deep");
        if (!visit(element) || dot == std::wstring_view::npos) return;
        start = dot + 1;
    }
}

template <typename NodeT>
NodeT* walk(NodeT* node, std::wstring_view path) {
    if (path.empty()) return node;
    forEachElement(path, [&node](std::wstring_view element) {
        auto found = node->nodes.find(element);
        node = found == node->nodes.end() ? nullptr : found->second.get();
        return node != nullptr;
    });
    return node;
}

}  // namespace

SettingKey splitKey(std::wstring_view key) {
    std::size_t dot = key.rfind(L'.');
    SettingKey split = dot == std::wstring_view::npos
                           ? SettingKey{std::wstring_view(), key}
                           : SettingKey{key.substr(0, dot), key.substr(dot + 1)};
    if (split.name.empty()) refusePath(key, "empty setting name");
    if (dot == 0) refusePath(key, "empty path element");
    return split;
}

std::vector<std::wstring_view> splitPath(std::wstring_view path) {
    std::vector<std::wstring_view> elements;
    if (path.empty()) return elements;
    forEachElement(path, [&elements](std::wstring_view element) {
        elements.push_back(element);
        return true;
    });
    return elements;
}

const Node* findNode(const Node& root, std::wstring_view path) {
    return walk(&root, path);
}

Node* findNode(Node& root, std::wstring_view path) {
    return walk(&root, path);
}

Node& makeNode(Node& root, std::wstring_view path) {
    Node* node = &root;
    for (std::wstring_view element : splitPath(path)) {
        auto found = node->nodes.find(element);
        if (found == node->nodes.end())
            found = node->nodes.emplace(std::wstring(element), std::make_unique<Node>()).first;
        node = found->second.get();
    }
    return *node;
}

const Setting* findSetting(const Node& root, std::wstring_view key) {
    SettingKey split = splitKey(key);
    const Node* node = findNode(root, split.nodePath);
    if (!node) return nullptr;
    auto found = node->settings.find(split.name);
    return found == node->settings.end() ? nullptr : &found->second;
}

Setting* findSetting(Node& root, std::wstring_view key) {
    return const_cast<Setting*>(findSetting(static_cast<const Node&>(root), key));
}

void merge(Node& target, Node&& source, bool createMissing) {
    for (auto& [name, setting] : source.settings) {
        auto found = target.settings.find(name);
        if (found != target.settings.end())
            found->second = std::move(setting);
        else if (createMissing)
            target.settings.emplace(name, std::move(setting));
    }
    for (auto& [name, child] : source.nodes) {
        auto found = target.nodes.find(name);
        if (found != target.nodes.end())
            merge(*found->second, std::move(*child), createMissing);
        else if (createMissing)
            target.nodes.emplace(name, std::move(child));
    }
}

Node& storeRoot() {
    static NeverDestroyed<Node> root;
    return root.get();
}

}  // namespace settings_tree
