#pragma once

#include <cstddef>

namespace serve {

/// A file of the page, embedded into the module at build time.
struct PageFile {
    const char* name;
    const unsigned char* bytes;
    std::size_t size;
};

/// The page's files, ending with one whose name is null.
extern const PageFile kPageFiles[];

}  // namespace serve
