// Saving a node to its file under the file's lock, applying this process's changes onto content
// another process saved meanwhile.
#include "SettingsSave.h"

#include <cerrno>
#include <map>
#include <new>

#include "AtomicFile.h"
#include "ByteHash.h"
#include "FileBytes.h"
#include "FileLock.h"
#include "FileSaveError.h"
#include "NeverDestroyed.h"
#include "SettingsChanges.h"
#include "SettingsFile.h"
#include "SettingsTree.h"
#include "ZBaseException.h"

namespace settings_save {

using settings_tree::Node;
using settings_tree::Setting;

namespace {

// What this process last knew of each file, by name; changedOnDisk compares the file against it,
// and remember replaces the entry after a read or save.
std::map<std::string, Fingerprint>& readFiles() {
    static NeverDestroyed<std::map<std::string, Fingerprint>> files;
    return files.get();
}

ZString shown(const std::string& fileName) {
    return ZString::fromFileName(fileName).withEscapedBytes();
}

[[noreturn]] void refuse(const std::string& fileName, const ZString& reason) {
    throw ZBaseException(shown(fileName) + L": cannot save: " + reason);
}

// Two missing settings are the same and one missing is a difference, so that additions and
// removals count as changes too.
bool same(const Setting* a, const settings_changes::Original& b) {
    if (!a || !b) return !a && !b;
    return a->isUInt == b->isUInt && a->values == b->values;
}

// The file's content now, when another process saved it since this one read or saved it. A file
// that is gone holds nothing to keep: the store's node is written anew.
std::optional<Node> changedOnDisk(const std::string& fileName) {
    auto known = readFiles().find(fileName);
    // With no remembered fingerprint there is nothing to compare with: the file is not read and
    // the store's node is written.
    if (known == readFiles().end()) return std::nullopt;
    std::string bytes;
    file_bytes::Outcome read = file_bytes::read(fileName, bytes);
    if (read.failure == file_bytes::Failure::cannotOpen && read.error == ENOENT)
        return std::nullopt;
    // Replacing content that could not be read might lose another process's changes, so the save
    // stops here.
    if (!read)
        refuse(fileName, L"cannot read what the file holds now: " +
                             ZString::fromUtf8(file_bytes::describe(read)));
    // Equal size and hash are taken as unchanged, which spares the parse and the merge.
    if (fingerprintOf(bytes) == known->second) return std::nullopt;
    try {
        return settings_file::parseText(bytes, shown(fileName).toUtf8());
    } catch (const ZBaseException& error) {
        refuse(fileName,
               L"what the file holds now is not a valid settings file: " + error.getMessage());
    }
}

// This process's changes below nodePath applied onto the file's current content.
void applyOwnChanges(Node& current, std::wstring_view nodePath, const std::string& fileName,
                     bool refuseConflicts) {
    const Node& store = settings_tree::storeRoot();
    for (const auto& [units, original] : settings_changes::changesBelow(nodePath)) {
        ZString key = settings_tree::toZString(units);
        const Setting* own = settings_tree::findSetting(store, key);
        // A setting changed and then set back to its original is no change, so whatever the file
        // holds for it stays.
        if (same(own, original)) continue;
        const Setting* theirs = settings_tree::findSetting(current, key);
        // With original 1, a file holding 3 is a conflict whatever this process set. Refusing
        // midway harms nothing, as current is a parsed copy and not the store.
        if (refuseConflicts && !same(theirs, original))
            refuse(fileName, L"the setting \"" + key + L"\" was changed by another program too");
        settings_tree::SettingKey split = settings_tree::splitKey(key);
        // A missing own setting means this process removed it: it is erased from the content too,
        // and a node or setting already gone there needs no work.
        if (own) {
            Node& node = settings_tree::makeNode(current, split.nodePath);
            node.settings[settings_tree::toUnits(split.name)] = *own;
        } else if (Node* node = settings_tree::findNode(current, split.nodePath)) {
            if (auto found = node->settings.find(split.name); found != node->settings.end())
                node->settings.erase(found);
        }
    }
}

// The store's node at nodePath becomes what the file now holds there. Nothing here allocates.
void take(Node& into, Node& saved, std::wstring_view nodePath) {
    // An empty path stands for the root, which is taken whole.
    Node* from = nodePath.empty() ? &saved : settings_tree::findNode(saved, nodePath);
    into = from ? std::move(*from) : Node();
}

void followSaved(std::wstring_view nodePath) {
    // Changes are followed by top-level node: "a.b.c" gives "a", and a path without a dot gives
    // itself.
    if (!nodePath.empty())
        return settings_changes::keepFollowing(nodePath.substr(0, nodePath.find(L'.')));
    for (const auto& entry : settings_tree::storeRoot().nodes)
        settings_changes::keepFollowing(settings_tree::toZString(entry.first));
}

}  // namespace

Fingerprint fingerprintOf(std::string_view bytes) {
    return {bytes.size(), byte_hash::of(bytes)};
}

void remember(const std::string& fileName, const Fingerprint& read) {
    readFiles()[fileName] = read;
}

ZString save(const std::string& fileName, std::wstring_view nodePath, bool refuseConflicts) {
    try {
        // A save that will be refused leaves no lock file behind either.
        atomic_file::checkReplaceable(fileName);
        // Held to the end of the scope, so that no process taking the same lock can save between
        // the read below and the replacement.
        FileLock lock(fileName);
        std::optional<Node> current = changedOnDisk(fileName);
        Node& store = settings_tree::storeRoot();
        // Made before the file is replaced, so that taking the content afterwards needs no new
        // node. The pointer stays valid, as nodes do not move in the tree.
        Node* storeNode = nodePath.empty() ? &store : &settings_tree::makeNode(store, nodePath);
        if (current) applyOwnChanges(*current, nodePath, fileName, refuseConflicts);
        std::string text = settings_file::format(current ? *current : store, nodePath);
        std::string warning = atomic_file::replace(fileName, text);
        // Waits for the replacement to succeed; if that throws, the store keeps its own content.
        if (current) take(*storeNode, *current, nodePath);
        // The fingerprint is of the text just written, so that the next save does not take it for
        // another process's.
        remember(fileName, fingerprintOf(text));
        // Comes after the replacement, so that a refused save keeps its changes recorded for the
        // next try.
        settings_changes::forgetBelow(nodePath);
        followSaved(nodePath);
        return ZString::fromFileName(warning).withEscapedBytes();
    } catch (const FileSaveError& error) {
        throw ZBaseException(ZString::fromFileName(error.what()).withEscapedBytes());
    } catch (const std::bad_alloc&) {
        refuse(fileName, L"out of memory");
    }
}

}  // namespace settings_save
