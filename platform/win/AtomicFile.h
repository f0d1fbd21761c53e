#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

#include "NkExport.h"

/// The one way files are replaced: the bytes go to a temporary file "NAME.tmp-PID-XXXXXX" beside
/// the file (beside the file a chain of links ends at), locked while it is written, flushed to
/// disk and renamed over the file; then the folder is flushed. A crash at any moment leaves the
/// old file or the new one, complete. File names are bytes.
namespace atomic_file {

struct Options {
    /// The mode the file gets. Unset: an existing file keeps its mode, a new one gets the umask's.
    std::optional<mode_t> mode;
};

/// Throws FileSaveError when replace would refuse fileName: a file that is there but is no regular
/// file, has no write permission (even for root) or may not be written by the user; a folder that
/// is missing, read-only or not the user's to write in; links that cannot be followed.
NK_EXPORT void checkReplaceable(const std::string& fileName);

/// Replaces fileName with bytes, or throws FileSaveError and leaves every file as it was. Removes
/// the temporary files that ended saves of this file or of a file named after it ("NAME.bak")
/// left behind. Once the file is replaced nothing throws: a folder that could not be flushed
/// gives a warning sentence instead; empty when there is none.
NK_EXPORT std::string replace(const std::string& fileName, std::string_view bytes,
                              const Options& options = {});

/// The file that replacing fileName replaces: the end of its chain of links, also when that is
/// not there yet. Throws FileSaveError when the links cannot be followed.
NK_EXPORT std::string replacedFile(const std::string& fileName);

}  // namespace atomic_file
