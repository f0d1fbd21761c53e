#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "NkExport.h"

/// Whole files read into memory in one pass, from any kind of file: a regular file, a pipe, a
/// FIFO, a terminal. Each file is opened once, so a pipe gives its content to the one reader.
namespace file_bytes {

/// The most a file read this way may hold.
constexpr std::size_t kMaxSize = std::size_t(1) << 30;

enum class Failure {
    none,
    cannotOpen,
    isFolder,
    cannotRead,
    /// Larger than kMaxSize; a regular file is refused before it is read.
    tooLarge,
    outOfMemory,
};

struct Outcome {
    Failure failure = Failure::none;
    /// errno of cannotOpen and cannotRead.
    int error = 0;

    explicit operator bool() const { return failure == Failure::none; }
};

/// The bytes of the file, replacing those of bytes.
NK_EXPORT Outcome read(const std::string& fileName, std::string& bytes);
/// The bytes up to the end of fd, which stays open.
NK_EXPORT Outcome readDescriptor(int fd, std::string& bytes);
/// Room for size bytes, or null when memory runs out.
using Place = std::function<char*(std::size_t size)>;
/// placed when the bytes went into bytes.
constexpr std::size_t kNotPlaced = ~std::size_t(0);
/// Like read, but a regular file's bytes go straight into the room place gives for one byte more
/// than the file's size, and placed says how many came; a file of any other kind, or one that grew
/// while it was read, ends in bytes.
NK_EXPORT Outcome readPlaced(const std::string& fileName, const Place& place, std::string& bytes,
                             std::size_t& placed);
/// Why the file could not be read, for a sentence such as "NAME: cannot read: REASON": "No such
/// file or directory", "larger than 1 GiB, ...", "out of memory".
NK_EXPORT std::string describe(const Outcome& outcome);

}  // namespace file_bytes
