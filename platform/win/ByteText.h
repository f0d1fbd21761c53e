#pragma once

#include <cstddef>
#include <cstdint>

#include "NkExport.h"

/// The conversions between bytes and wide text that an encrypted string passes through, in vector
/// steps where the processor has them.
namespace byte_text {

/// Whether no element of text lies above 0xFFFF, so that each is one UTF-16 code unit.
NK_EXPORT bool onlyUnits(const wchar_t* text, std::size_t length);

/// count UTF-16 code units (elements of at most 0xFFFF) as 2 * count bytes, low byte first.
NK_EXPORT void putUtf16Le(const wchar_t* units, std::size_t count, std::uint8_t* bytes);
/// count code units from 2 * count bytes, low byte first.
NK_EXPORT void getUtf16Le(const std::uint8_t* bytes, std::size_t count, wchar_t* units);

/// Each byte as the pair printf's "%2x" writes: " a" for 10, "ab" for 171; 2 * count characters.
NK_EXPORT void putHexPairs(const std::uint8_t* bytes, std::size_t count, wchar_t* text);
/// Reads pairs as putHexPairs writes them (hex digits of either case) up to the first pair of
/// another form; returns how many it read.
NK_EXPORT std::size_t getHexPairs(const wchar_t* text, std::size_t pairs, std::uint8_t* bytes);

}  // namespace byte_text
