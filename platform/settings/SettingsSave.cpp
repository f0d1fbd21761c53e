// Saving a node to its file under the file's lock, applying this process's changes onto content
// another process saved meanwhile.
#include "SettingsSave.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <map>
#include <new>

#include "AtomicFile.h"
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

bool same(const Setting* a, const settings_changes::Original& b) {
    if (!a || !b) return !a && !b;
    return a->isUInt == b->isUInt && a->values == b->values;
}

// The file's content now, when another process saved it since this one read or saved it. A file
// that is gone holds nothing to keep: the store's node is written anew.
std::optional<Node> changedOnDisk(const std::string& fileName) {
    auto known = readFiles().find(fileName);
    if (known == readFiles().end()) return std::nullopt;
    std::string bytes;
    file_bytes::Outcome read = file_bytes::read(fileName, bytes);
    if (read.failure == file_bytes::Failure::cannotOpen && read.error == ENOENT)
        return std::nullopt;
    if (!read)
        refuse(fileName, L"cannot read what the file holds now: " +
                             ZString::fromUtf8(file_bytes::describe(read)));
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
        if (same(own, original)) continue;
        const Setting* theirs = settings_tree::findSetting(current, key);
        if (refuseConflicts && !same(theirs, original))
            refuse(fileName, L"the setting \"" + key + L"\" was changed by another program too");
        settings_tree::SettingKey split = settings_tree::splitKey(key);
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
    Node* from = nodePath.empty() ? &saved : settings_tree::findNode(saved, nodePath);
    into = from ? std::move(*from) : Node();
}

void followSaved(std::wstring_view nodePath) {
    if (!nodePath.empty())
        return settings_changes::keepFollowing(nodePath.substr(0, nodePath.find(L'.')));
    for (const auto& entry : settings_tree::storeRoot().nodes)
        settings_changes::keepFollowing(settings_tree::toZString(entry.first));
}

std::uint64_t wordAt(const char* bytes) {
    std::uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

std::uint64_t rotateLeft(std::uint64_t value, int bits) {
    return (value << bits) | (value >> (64 - bits));
}

constexpr std::uint64_t kOdd1 = 0x9E3779B185EBCA87u;
constexpr std::uint64_t kOdd2 = 0xC2B2AE3D27D4EB4Fu;
constexpr std::uint64_t kOdd3 = 0x165667B19E3779F9u;

// The 128-bit product of a and b folded to 64 bits, so that each bit of the result depends on
// most bits of both.
std::uint64_t foldedProduct(std::uint64_t a, std::uint64_t b) {
    unsigned __int128 product = static_cast<unsigned __int128>(a) * b;
    return static_cast<std::uint64_t>(product) ^ static_cast<std::uint64_t>(product >> 64);
}

// A file is hashed with each read and save of it: two lanes that each take sixteen bytes with one
// multiplication, so that hashing keeps up with memory. (A word equal to a lane's constant would
// blank that lane's past; text holds no such word.)
std::size_t hashOf(std::string_view bytes) {
    const char* at = bytes.data();
    const char* end = at + bytes.size();
    std::uint64_t lanes[2] = {kOdd1, kOdd2};
    for (; end - at >= 32; at += 32) {
        lanes[0] = foldedProduct(wordAt(at) ^ kOdd1, wordAt(at + 8) ^ lanes[0]);
        lanes[1] = foldedProduct(wordAt(at + 16) ^ kOdd2, wordAt(at + 24) ^ lanes[1]);
    }
    std::uint64_t hash = foldedProduct(lanes[0] ^ kOdd3, lanes[1] ^ bytes.size());
    for (; end - at >= 8; at += 8) hash = foldedProduct(hash ^ kOdd1, wordAt(at) ^ kOdd2);
    for (; at < end; ++at)
        hash = rotateLeft(hash ^ (static_cast<unsigned char>(*at) * kOdd3), 11) * kOdd1;
    return static_cast<std::size_t>(foldedProduct(hash ^ kOdd2, hash ^ kOdd3));
}

}  // namespace

Fingerprint fingerprintOf(std::string_view bytes) {
    return {bytes.size(), hashOf(bytes)};
}

void remember(const std::string& fileName, const Fingerprint& read) {
    readFiles()[fileName] = read;
}

ZString save(const std::string& fileName, std::wstring_view nodePath, bool refuseConflicts) {
    try {
        // A save that will be refused leaves no lock file behind either.
        atomic_file::checkReplaceable(fileName);
        FileLock lock(fileName);
        std::optional<Node> current = changedOnDisk(fileName);
        Node& store = settings_tree::storeRoot();
        Node* storeNode = nodePath.empty() ? &store : &settings_tree::makeNode(store, nodePath);
        if (current) applyOwnChanges(*current, nodePath, fileName, refuseConflicts);
        std::string text = settings_file::format(current ? *current : store, nodePath);
        std::string warning = atomic_file::replace(fileName, text);
        if (current) take(*storeNode, *current, nodePath);
        remember(fileName, fingerprintOf(text));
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
