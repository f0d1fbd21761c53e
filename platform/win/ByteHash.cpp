// A fast hash of a file's bytes, to notice a change.
#include "ByteHash.h"

#include <cstdint>
#include <cstring>

namespace byte_hash {

namespace {

std::uint64_t wordAt(const char* bytes) {
    std::uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

std::uint64_t rotateLeft(std::uint64_t value, int bits) {
    return (value << bits) | (value >> (64 - bits));
}

constexpr std::uint64_t kOdd1 = 0x9E3779B185EBCA87u;
constexpr std::uint64_t kOdd2 = 0xC2B2AE3D27D4EB4Fu;
constexpr std::uint64_t kOdd3 = 0x165667B19E3779F9u;

// The 128-bit product of a and b folded to 64 bits, so that each bit of the result depends on
// most bits of both.
std::uint64_t foldedProduct(std::uint64_t a, std::uint64_t b) {
    unsigned __int128 product = static_cast<unsigned __int128>(a) * b;
    return static_cast<std::uint64_t>(product) ^ static_cast<std::uint64_t>(product >> 64);
}

}  // namespace

// Two lanes that each take sixteen bytes with one multiplication. (A word equal to a lane's
// constant would blank that lane's past; text holds no such word.)
std::size_t of(std::string_view bytes) {
    const char* at = bytes.data();
    const char* end = at + bytes.size();
    std::uint64_t lanes[2] = {kOdd1, kOdd2};
    for (; end - at >= 32; at += 32) {
        lanes[0] = foldedProduct(wordAt(at) ^ kOdd1, wordAt(at + 8) ^ lanes[0]);
        lanes[1] = foldedProduct(wordAt(at + 16) ^ kOdd2, wordAt(at + 24) ^ lanes[1]);
    }
    std::uint64_t hash = foldedProduct(lanes[0] ^ kOdd3, lanes[1] ^ bytes.size());
    for (; end - at >= 8; at += 8) hash = foldedProduct(hash ^ kOdd1, wordAt(at) ^ kOdd2);
    for (; at < end; ++at)
        hash = rotateLeft(hash ^ (static_cast<unsigned char>(*at) * kOdd3), 11) * kOdd1;
    return static_cast<std::size_t>(foldedProduct(hash ^ kOdd2, hash ^ kOdd3));
}

}  // namespace byte_hash
