#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

/// The host's files as bytes: each read once, whole, and replaced only through the one writer.
/// The name "-" stands for standard input.
namespace file_text {

bool exists(const std::string& path);
bool isStandardInput(const std::string& path);
/// The name as messages show it: UTF-8, each byte that is not UTF-8 as \xHH; "-" as "standard
/// input".
std::string shown(const std::string& path);
/// The file opened for reading, a descriptor the caller closes; throws HostError (usage exit)
/// naming what the file is for.
int openToRead(const std::string& path, const std::string& what);
/// The file's bytes, from one opening of it; throws HostError (usage exit) naming what the file
/// is for and why it cannot be read.
std::string read(const std::string& path, const std::string& what);
/// A short text that differs for different bytes (their size and a hash), to tell whether a file
/// changed; not a secure digest.
std::string fingerprint(const std::string& bytes);
/// Throws HostError (failure exit) "cannot save the WHAT NAME: ..." when replace would refuse.
void checkReplaceable(const std::string& path, const std::string& what);
/// Replaces path with bytes (see atomic_file::replace); mode: the file's mode, unset to keep an
/// existing file's. Throws as checkReplaceable does; gives a warning sentence, or empty.
std::string replace(const std::string& path, const std::string& bytes, const std::string& what,
                    std::optional<mode_t> mode);

}  // namespace file_text
