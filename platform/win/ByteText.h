#pragma once

#include <cstddef>
#include <cstdint>

#include "NkExport.h"

/// The conversions between bytes and wide text that an encrypted string passes through, and that
/// of wide text into UTF-16 code units, in vector steps where the processor has them. They exist
/// for speed alone: with them, encrypting and decrypting 1,000 characters takes 1.20 to 1.25 times
/// Nettle's MD5 and ARCFOUR on the same bytes (bench_crypt, in turns, medians of 7); with the
/// plain loops alone, 1.73.
namespace byte_text {

/// count elements as UTF-16 code units, 2 * count bytes, low byte first; false, and the bytes
/// unusable, when an element lies above 0xFFFF and so is no code unit.
NK_EXPORT bool putUtf16Le(const wchar_t* units, std::size_t count, std::uint8_t* bytes);
/// count elements as UTF-16 code units; false, and the units unusable, when an element lies
/// above 0xFFFF.
NK_EXPORT bool narrowUnits(const wchar_t* elements, std::size_t count, char16_t* units);
/// count code units from 2 * count bytes, low byte first.
NK_EXPORT void getUtf16Le(const std::uint8_t* bytes, std::size_t count, wchar_t* units);

/// Each byte as the pair printf's "%2x" writes: " a" for 10, "ab" for 171; 2 * count characters.
NK_EXPORT void putHexPairs(const std::uint8_t* bytes, std::size_t count, wchar_t* text);
/// Reads pairs as putHexPairs writes them (hex digits of either case) up to the first pair of
/// another form; returns how many it read.
NK_EXPORT std::size_t getHexPairs(const wchar_t* text, std::size_t pairs, std::uint8_t* bytes);

}  // namespace byte_text
