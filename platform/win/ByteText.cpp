// Bytes to and from UTF-16 code units and "%2x" hex pairs, and wide text to UTF-16 code units,
// with SSE2 and AVX2 steps where the processor has them.
#include "ByteText.h"

#include <cstring>

#include "HexDigit.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__SSE2__) && defined(__GNUC__) && defined(__x86_64__)
#define NK_BYTE_TEXT_AVX2 1
#include <immintrin.h>
#if __has_include(<sys/platform/x86.h>) && !defined(__clang__)
// The C library's record of what the loader found out; the compiler's own check would link in a
// routine that asks the processor at every load of this library. (The header's inline functions
// use C's _Bool, which clang refuses in C++.)
#include <sys/platform/x86.h>
#define NK_BYTE_TEXT_LOADER_CPU_FEATURES 1
#endif
#endif

namespace byte_text {

namespace {

static_assert(sizeof(wchar_t) == 4, "a character fills a 32-bit lane");

// The pair "%2x" writes for each byte.
struct PairTable {
    wchar_t pairs[256][2];
};

constexpr PairTable makePairTable() {
    constexpr wchar_t kDigits[] = L"0123456789abcdef";
    PairTable table{};
    for (int byte = 0; byte < 256; ++byte) {
        table.pairs[byte][0] = byte < 16 ? L' ' : kDigits[byte >> 4];
        table.pairs[byte][1] = kDigits[byte & 0xF];
    }
    return table;
}

constexpr PairTable kPairTable = makePairTable();

// The value of each ASCII hex digit, -1 for any other character; as the first of a pair a blank
// also counts, as 0.
struct DigitTable {
    signed char low[128];
    signed char high[128];
};

constexpr DigitTable makeDigitTable() {
    DigitTable table{};
    for (int c = 0; c < 128; ++c) {
        int value = hexDigitValue(static_cast<unsigned>(c));
        table.low[c] = static_cast<signed char>(value);
        table.high[c] = static_cast<signed char>(c == ' ' ? 0 : value);
    }
    return table;
}

constexpr DigitTable kDigitTable = makeDigitTable();

// The byte of a written pair, -1 for a pair of another form.
int writtenPair(wchar_t first, wchar_t second) {
    // Both ASCII: a negative unit sets the sign bit, so one comparison covers both.
    if (static_cast<std::uint32_t>(first | second) >= 128) return -1;
    int high = kDigitTable.high[first], low = kDigitTable.low[second];
    return (high | low) < 0 ? -1 : high * 16 + low;
}

#if defined(__SSE2__)
// Eight bytes, sixteen characters or eight code units, at a time.
constexpr std::size_t kStep = 8;

// The first character of each pair: the low byte of each 16-bit lane.
__m128i firstOfPairs() {
    return _mm_set1_epi16(0x00FF);
}

// Whether every element ORed into the lanes fits 16 bits.
bool onlyUnits(__m128i lanes) {
    __m128i upper = _mm_srli_epi32(lanes, 16);
    return _mm_movemask_epi8(_mm_cmpeq_epi32(upper, _mm_setzero_si128())) == 0xFFFF;
}

// Eight elements as UTF-16 code units; returns lanes with the elements ORed in.
__m128i putUtf16Step(const wchar_t* units, std::uint8_t* bytes, __m128i lanes) {
    auto* in = reinterpret_cast<const __m128i*>(units);
    __m128i first = _mm_loadu_si128(in), second = _mm_loadu_si128(in + 1);
    // Each lane's low 16 bits, sign-extended, so that the saturating pack keeps them as they are.
    __m128i low = _mm_srai_epi32(_mm_slli_epi32(first, 16), 16);
    __m128i high = _mm_srai_epi32(_mm_slli_epi32(second, 16), 16);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes), _mm_packs_epi32(low, high));
    return _mm_or_si128(lanes, _mm_or_si128(first, second));
}

void getUtf16Step(const std::uint8_t* bytes, wchar_t* units) {
    __m128i read = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
    auto* out = reinterpret_cast<__m128i*>(units);
    _mm_storeu_si128(out, _mm_unpacklo_epi16(read, _mm_setzero_si128()));
    _mm_storeu_si128(out + 1, _mm_unpackhi_epi16(read, _mm_setzero_si128()));
}

// The sixteen characters of eight pairs, one byte each.
__m128i pairCharacters(const std::uint8_t* bytes) {
    __m128i value = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(bytes));
    __m128i nibble = _mm_set1_epi8(0x0F);
    __m128i digits = _mm_unpacklo_epi8(_mm_and_si128(_mm_srli_epi16(value, 4), nibble),
                                       _mm_and_si128(value, nibble));
    __m128i letters =
        _mm_and_si128(_mm_cmpgt_epi8(digits, _mm_set1_epi8(9)), _mm_set1_epi8('a' - '0' - 10));
    __m128i written = _mm_add_epi8(_mm_add_epi8(digits, _mm_set1_epi8('0')), letters);
    __m128i blank = _mm_and_si128(_mm_cmpeq_epi8(digits, _mm_setzero_si128()), firstOfPairs());
    return _mm_or_si128(_mm_andnot_si128(blank, written), _mm_and_si128(blank, _mm_set1_epi8(' ')));
}

void putPairsStep(const std::uint8_t* bytes, wchar_t* text) {
    __m128i written = pairCharacters(bytes);
    __m128i zero = _mm_setzero_si128();
    __m128i low = _mm_unpacklo_epi8(written, zero), high = _mm_unpackhi_epi8(written, zero);
    auto* out = reinterpret_cast<__m128i*>(text);
    _mm_storeu_si128(out, _mm_unpacklo_epi16(low, zero));
    _mm_storeu_si128(out + 1, _mm_unpackhi_epi16(low, zero));
    _mm_storeu_si128(out + 2, _mm_unpacklo_epi16(high, zero));
    _mm_storeu_si128(out + 3, _mm_unpackhi_epi16(high, zero));
}

// Sixteen characters as bytes; one outside 0 to 255 saturates to 0 or 255, neither a digit nor a
// blank.
__m128i packedCharacters(const wchar_t* text) {
    auto* in = reinterpret_cast<const __m128i*>(text);
    return _mm_packus_epi16(_mm_packs_epi32(_mm_loadu_si128(in), _mm_loadu_si128(in + 1)),
                            _mm_packs_epi32(_mm_loadu_si128(in + 2), _mm_loadu_si128(in + 3)));
}

// Reads sixteen characters, packed, as eight written pairs; false, and nothing written, when one
// is in another form.
bool getPairsStep(__m128i units, std::uint8_t* bytes) {
    __m128i decimal = _mm_sub_epi8(units, _mm_set1_epi8('0'));
    __m128i isDecimal = _mm_cmpeq_epi8(_mm_min_epu8(decimal, _mm_set1_epi8(9)), decimal);
    __m128i letter = _mm_sub_epi8(_mm_or_si128(units, _mm_set1_epi8(0x20)), _mm_set1_epi8('a'));
    __m128i isLetter = _mm_cmpeq_epi8(_mm_min_epu8(letter, _mm_set1_epi8(5)), letter);
    __m128i isBlank = _mm_and_si128(_mm_cmpeq_epi8(units, _mm_set1_epi8(' ')), firstOfPairs());
    __m128i written = _mm_or_si128(_mm_or_si128(isDecimal, isLetter), isBlank);
    if (_mm_movemask_epi8(written) != 0xFFFF) return false;
    __m128i digits = _mm_or_si128(_mm_and_si128(isDecimal, decimal),
                                  _mm_and_si128(isLetter, _mm_add_epi8(letter, _mm_set1_epi8(10))));
    // Each 16-bit lane holds one pair: its first digit in the low byte, its second in the high.
    __m128i pairs = _mm_or_si128(_mm_slli_epi16(_mm_and_si128(digits, firstOfPairs()), 4),
                                 _mm_srli_epi16(digits, 8));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(bytes), _mm_packus_epi16(pairs, pairs));
    return true;
}
#endif

#if defined(NK_BYTE_TEXT_AVX2)
// Sixteen bytes, thirty-two characters, at a time where the processor can. A text of less than
// one more SSE2 step is left to SSE2, so that both ways are tried on every machine.
constexpr std::size_t kWideStep = 16;

bool hasAvx2() {
#if defined(NK_BYTE_TEXT_LOADER_CPU_FEATURES)
    static const bool has = CPU_FEATURE_ACTIVE(AVX2);
#else
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
#endif
    return has;
}

// pairCharacters for sixteen bytes.
__attribute__((target("avx2"))) __m256i pairCharactersAvx2(const std::uint8_t* bytes) {
    __m128i value = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
    __m128i nibble = _mm_set1_epi8(0x0F);
    __m128i high = _mm_and_si128(_mm_srli_epi16(value, 4), nibble);
    __m128i low = _mm_and_si128(value, nibble);
    __m256i digits = _mm256_setr_m128i(_mm_unpacklo_epi8(high, low), _mm_unpackhi_epi8(high, low));
    __m256i letters = _mm256_and_si256(_mm256_cmpgt_epi8(digits, _mm256_set1_epi8(9)),
                                       _mm256_set1_epi8('a' - '0' - 10));
    __m256i written = _mm256_add_epi8(_mm256_add_epi8(digits, _mm256_set1_epi8('0')), letters);
    __m256i blank = _mm256_and_si256(_mm256_cmpeq_epi8(digits, _mm256_setzero_si256()),
                                     _mm256_set1_epi16(0x00FF));
    return _mm256_blendv_epi8(written, _mm256_set1_epi8(' '), blank);
}

__attribute__((target("avx2"))) std::size_t putPairsAvx2(const std::uint8_t* bytes,
                                                         std::size_t count, wchar_t* text) {
    std::size_t done = 0;
    for (; done + kWideStep + kStep <= count; done += kWideStep) {
        __m256i written = pairCharactersAvx2(bytes + done);
        __m128i first = _mm256_castsi256_si128(written);
        __m128i second = _mm256_extracti128_si256(written, 1);
        auto* out = reinterpret_cast<__m256i*>(text + 2 * done);
        _mm256_storeu_si256(out, _mm256_cvtepu8_epi32(first));
        _mm256_storeu_si256(out + 1, _mm256_cvtepu8_epi32(_mm_unpackhi_epi64(first, first)));
        _mm256_storeu_si256(out + 2, _mm256_cvtepu8_epi32(second));
        _mm256_storeu_si256(out + 3, _mm256_cvtepu8_epi32(_mm_unpackhi_epi64(second, second)));
    }
    return done;
}

// Thirty-two characters as bytes, in order; one outside 0 to 255 saturates to 0 or 255.
__attribute__((target("avx2"))) __m256i packedCharactersAvx2(const wchar_t* text) {
    auto* in = reinterpret_cast<const __m256i*>(text);
    // Packing works in 128-bit halves: each permutation puts the four groups back in order.
    __m256i low = _mm256_permute4x64_epi64(
        _mm256_packs_epi32(_mm256_loadu_si256(in), _mm256_loadu_si256(in + 1)), 0xD8);
    __m256i high = _mm256_permute4x64_epi64(
        _mm256_packs_epi32(_mm256_loadu_si256(in + 2), _mm256_loadu_si256(in + 3)), 0xD8);
    return _mm256_permute4x64_epi64(_mm256_packus_epi16(low, high), 0xD8);
}

// getPairsStep on thirty-two packed characters.
__attribute__((target("avx2"))) bool getPairsStepAvx2(__m256i units, std::uint8_t* bytes) {
    __m256i decimal = _mm256_sub_epi8(units, _mm256_set1_epi8('0'));
    __m256i isDecimal = _mm256_cmpeq_epi8(_mm256_min_epu8(decimal, _mm256_set1_epi8(9)), decimal);
    __m256i letter =
        _mm256_sub_epi8(_mm256_or_si256(units, _mm256_set1_epi8(0x20)), _mm256_set1_epi8('a'));
    __m256i isLetter = _mm256_cmpeq_epi8(_mm256_min_epu8(letter, _mm256_set1_epi8(5)), letter);
    __m256i firsts = _mm256_set1_epi16(0x00FF);
    __m256i isBlank = _mm256_and_si256(_mm256_cmpeq_epi8(units, _mm256_set1_epi8(' ')), firsts);
    __m256i written = _mm256_or_si256(_mm256_or_si256(isDecimal, isLetter), isBlank);
    if (_mm256_movemask_epi8(written) != -1) return false;
    __m256i digits =
        _mm256_or_si256(_mm256_and_si256(isDecimal, decimal),
                        _mm256_and_si256(isLetter, _mm256_add_epi8(letter, _mm256_set1_epi8(10))));
    __m256i pairs = _mm256_or_si256(_mm256_slli_epi16(_mm256_and_si256(digits, firsts), 4),
                                    _mm256_srli_epi16(digits, 8));
    __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi16(pairs, pairs), 0x08);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes), _mm256_castsi256_si128(packed));
    return true;
}

__attribute__((target("avx2"))) std::size_t getPairsAvx2(const wchar_t* text, std::size_t pairs,
                                                         std::uint8_t* bytes) {
    std::size_t done = 0;
    while (done + kWideStep + kStep <= pairs &&
           getPairsStepAvx2(packedCharactersAvx2(text + 2 * done), bytes + done))
        done += kWideStep;
    return done;
}
#endif

}  // namespace

bool narrowUnits(const wchar_t* elements, std::size_t count, char16_t* units) {
    std::size_t done = 0;
#if defined(__SSE2__)
    // The packed lanes are the units themselves: x86 keeps them low byte first.
    __m128i lanes = _mm_setzero_si128();
    for (; done + kStep <= count; done += kStep)
        lanes = putUtf16Step(elements + done, reinterpret_cast<std::uint8_t*>(units + done), lanes);
    if (!onlyUnits(lanes)) return false;
#endif
    std::uint32_t bits = 0;
    for (std::size_t i = done; i < count; ++i) {
        bits |= static_cast<std::uint32_t>(elements[i]);
        units[i] = static_cast<char16_t>(elements[i]);
    }
    return bits <= 0xFFFF;
}

bool putUtf16Le(const wchar_t* units, std::size_t count, std::uint8_t* bytes) {
    std::size_t done = 0;
#if defined(__SSE2__)
    __m128i lanes = _mm_setzero_si128();
    for (; done + kStep <= count; done += kStep)
        lanes = putUtf16Step(units + done, bytes + 2 * done, lanes);
    if (!onlyUnits(lanes)) return false;
#endif
    std::uint32_t bits = 0;
    for (std::size_t i = done; i < count; ++i) {
        bits |= static_cast<std::uint32_t>(units[i]);
        bytes[2 * i] = static_cast<std::uint8_t>(units[i] & 0xFF);
        bytes[2 * i + 1] = static_cast<std::uint8_t>((units[i] >> 8) & 0xFF);
    }
    return bits <= 0xFFFF;
}

void getUtf16Le(const std::uint8_t* bytes, std::size_t count, wchar_t* units) {
    std::size_t done = 0;
#if defined(__SSE2__)
    for (; done + kStep <= count; done += kStep) getUtf16Step(bytes + 2 * done, units + done);
#endif
    for (std::size_t i = done; i < count; ++i)
        units[i] = static_cast<wchar_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
}

void putHexPairs(const std::uint8_t* bytes, std::size_t count, wchar_t* text) {
    std::size_t done = 0;
#if defined(NK_BYTE_TEXT_AVX2)
    if (hasAvx2()) done = putPairsAvx2(bytes, count, text);
#endif
#if defined(__SSE2__)
    for (; done + kStep <= count; done += kStep) putPairsStep(bytes + done, text + 2 * done);
#endif
    for (std::size_t i = done; i < count; ++i)
        std::memcpy(text + 2 * i, kPairTable.pairs[bytes[i]], sizeof kPairTable.pairs[0]);
}

std::size_t getHexPairs(const wchar_t* text, std::size_t pairs, std::uint8_t* bytes) {
    std::size_t done = 0;
#if defined(NK_BYTE_TEXT_AVX2)
    if (hasAvx2()) done = getPairsAvx2(text, pairs, bytes);
#endif
#if defined(__SSE2__)
    while (done + kStep <= pairs && getPairsStep(packedCharacters(text + 2 * done), bytes + done))
        done += kStep;
#endif
    for (; done < pairs; ++done) {
        int byte = writtenPair(text[2 * done], text[2 * done + 1]);
        if (byte < 0) break;
        bytes[done] = static_cast<std::uint8_t>(byte);
    }
    return done;
}

}  // namespace byte_text
