// The record of what each followed setting was before the store's callers changed it.
#include "SettingsChanges.h"

#include "NeverDestroyed.h"

namespace settings_changes {

using settings_tree::Node;
using settings_tree::Setting;
using settings_tree::Units;
using settings_tree::UnitsView;

namespace {

struct Record {
    std::set<Units, settings_tree::UnitOrder> followed;
    Originals originals;
};

Record& record() {
    static NeverDestroyed<Record> changes;
    return changes.get();
}

std::wstring_view topLevelOf(std::wstring_view key) {
    return key.substr(0, key.find(L'.'));
}

bool followed(std::wstring_view key) {
    const auto& nodes = record().followed;
    return !nodes.empty() && nodes.find(topLevelOf(key)) != nodes.end();
}

// The first change of a key keeps what it was; later ones change nothing here.
void keep(Units key, const Setting* current) {
    auto& originals = record().originals;
    auto at = originals.lower_bound(key);
    if (at != originals.end() && at->first == key) return;
    originals.emplace_hint(at, std::move(key), current ? Original(*current) : std::nullopt);
}

Units below(const Units& path, UnitsView name) {
    Units key = path + u'.';
    return key.append(name);
}

void keepAllBelow(const Units& path, const Node& node, bool recursive) {
    for (const auto& [name, setting] : node.settings) keep(below(path, name), &setting);
    if (!recursive) return;
    for (const auto& [name, child] : node.nodes) keepAllBelow(below(path, name), *child, true);
}

// The keys below path: from "path." up to, not including, "path/" ('/' follows '.').
std::pair<Originals::iterator, Originals::iterator> rangeBelow(UnitsView path) {
    auto& originals = record().originals;
    if (path.empty()) return {originals.begin(), originals.end()};
    if (originals.empty()) return {originals.end(), originals.end()};
    Units from = Units(path) + u'.';
    Units to = Units(path) + u'/';
    return {originals.lower_bound(from), originals.lower_bound(to)};
}

std::pair<Originals::iterator, Originals::iterator> rangeBelow(std::wstring_view path) {
    return rangeBelow(settings_tree::toUnits(path));
}

// A name as it is in the tree, without a round trip through ZString: a file's top-level node may
// be as long as the file.
void followUnits(UnitsView topLevelNode) {
    if (topLevelNode.empty()) return;
    record().followed.emplace(topLevelNode);
    auto [from, to] = rangeBelow(topLevelNode);
    record().originals.erase(from, to);
}

}  // namespace

void beforeChange(const Node& root, std::wstring_view key) {
    if (!followed(key)) return;
    keep(settings_tree::toUnits(key), settings_tree::findSetting(root, key));
}

void beforeClear(std::wstring_view path, const Node& node, bool recursive) {
    if (path.empty() && recursive) {
        record().followed.clear();
        record().originals.clear();
        return;
    }
    // Settings at the top level belong to no followed node.
    if (!path.empty() && followed(path))
        keepAllBelow(settings_tree::toUnits(path), node, recursive);
}

void follow(const Node& fileRoot) {
    for (const auto& entry : fileRoot.nodes) followUnits(entry.first);
}

void keepFollowing(std::wstring_view topLevelNode) {
    auto& nodes = record().followed;
    if (nodes.find(topLevelNode) == nodes.end()) nodes.insert(settings_tree::toUnits(topLevelNode));
}

void forgetBelow(std::wstring_view path) {
    auto [from, to] = rangeBelow(path);
    record().originals.erase(from, to);
}

Originals changesBelow(std::wstring_view path) {
    auto [from, to] = rangeBelow(path);
    return Originals(from, to);
}

}  // namespace settings_changes
