#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "ZString.h"

/// Saving the store's nodes to files that other processes may save too. Each save holds the
/// file's lock (FileLock) from reading the file's current content to the rename; when another
/// process saved the file since this one read or saved it, this process's own changes are applied
/// onto that content, which the store then takes.
namespace settings_save {

/// The size and a hash of a file's bytes, to tell whether the file changed since.
struct Fingerprint {
    std::size_t size = 0;
    std::size_t hash = 0;

    bool operator==(const Fingerprint& other) const {
        return size == other.size && hash == other.hash;
    }
};

Fingerprint fingerprintOf(std::string_view bytes);

/// The file (a name as bytes) holds these bytes as this process read them whole.
void remember(const std::string& fileName, const Fingerprint& read);

/// Saves the node at nodePath (empty: the whole store) to fileName. For a setting that both this
/// process and another changed, this save wins, or the save is refused when refuseConflicts.
/// Throws ZBaseException naming the file, with the file and the store as they were; once the file
/// is replaced, gives a warning sentence when the folder could not be flushed (else empty).
ZString save(const std::string& fileName, std::wstring_view nodePath, bool refuseConflicts);

}  // namespace settings_save
