#pragma once

#include <string>

// Whole files as bytes, for the host's own copies of its settings files.
namespace file_text {

bool exists(const std::string& path);
// The name as messages show it: UTF-8, each byte that is not UTF-8 as \xHH.
std::string shown(const std::string& path);
// The file opened for reading, a descriptor the caller closes; throws HostError (usage exit)
// naming what the file is for.
int openToRead(const std::string& path, const std::string& what);
// The file's bytes; throws as openToRead does.
std::string read(const std::string& path, const std::string& what);
// Writes text to a temporary file beside path, flushes it to disk and renames it over path, so
// that path holds either its old or its new content after a crash. A symbolic link is kept and
// the file it points to is replaced. An existing file keeps its mode; a new one gets the one
// the umask gives. Throws HostError naming path.
void writeAtomically(const std::string& path, const std::string& text);

}  // namespace file_text
