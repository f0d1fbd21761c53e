#pragma once

#include <string>

/// The per-user folder that pages of help files are extracted to, below $XDG_CACHE_HOME (else
/// ~/.cache). Each help file gets a folder of its own, named after the file and its identity
/// (path, size, time of change), so a changed file is never shown from an older extraction.
namespace help_cache {

/// The folder for the help file, created when missing. Throws std::runtime_error with a sentence.
std::string folderFor(const std::string& helpFile);

/// Writes an entry "/a/b.htm" of the help file below its folder and returns the file's path.
/// Folders and files that are links, or no folders, are refused (std::runtime_error), so nothing
/// placed in the cache leads a write outside it.
std::string store(const std::string& folder, const std::string& name, const std::string& bytes);

}  // namespace help_cache
