#pragma once

#include <cstddef>
#include <string_view>

#include "NkExport.h"

/// A fast hash of bytes, to tell whether a file's content changed since it was read: not a
/// secure digest, as nothing here defends against a chosen collision.
namespace byte_hash {

/// Keeps up with memory: sixteen bytes per multiplication.
NK_EXPORT std::size_t of(std::string_view bytes);

}  // namespace byte_hash
