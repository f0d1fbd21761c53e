#include "ZCryptUtility.h"

#include <string.h>

#include <cstring>
#include <cwchar>
#include <memory>
#include <new>

#include "HexDigit.h"
#include "Utf16.h"
#include "WinApi.h"
#include "WinCrypt.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr ZString::size_type kMaxPlainText = 1000;
// Four characters for each character that encryptString accepts.
constexpr ZString::size_type kMaxTextForm = 4 * kMaxPlainText;

// Wipes a buffer over its whole capacity: the part beyond its size may have held data too.
template <class Buffer>
void wipeCapacity(Buffer& buffer) {
    buffer.resize(buffer.capacity());
    if (!buffer.empty()) explicit_bzero(buffer.data(), buffer.size() * sizeof buffer[0]);
}

// Bytes that hold plain text or key material: allocated once at their final size, wiped before
// they are given back.
class SecretBytes {
  public:
    explicit SecretBytes(std::size_t size) : m_bytes(new BYTE[size]()), m_size(size) {}
    ~SecretBytes() { explicit_bzero(m_bytes.get(), m_size); }
    SecretBytes(const SecretBytes&) = delete;
    SecretBytes& operator=(const SecretBytes&) = delete;

    BYTE* data() { return m_bytes.get(); }
    const BYTE* data() const { return m_bytes.get(); }
    std::size_t size() const { return m_size; }
    BYTE& operator[](std::size_t i) { return m_bytes[i]; }
    BYTE operator[](std::size_t i) const { return m_bytes[i]; }

  private:
    std::unique_ptr<BYTE[]> m_bytes;
    std::size_t m_size;
};

// A text that holds plain text, wiped before it is given back.
class SecretText {
  public:
    SecretText() = default;
    ~SecretText() { wipeCapacity(m_text); }
    SecretText(const SecretText&) = delete;
    SecretText& operator=(const SecretText&) = delete;

    ZString& text() { return m_text; }

  private:
    ZString m_text;
};

// An element above 0xFFFF counts as its surrogate pair, as on Windows.
std::size_t utf16Length(const ZString& text) {
    return utf16::unitCount(text.data(), text.size());
}

// The text's UTF-16 code units as two bytes each, low byte first, into bytes of twice their
// number.
void putUtf16Bytes(const ZString& text, SecretBytes& bytes) {
    if (bytes.size() == 2 * text.size()) {
        // Every element one unit: a loop the compiler can widen.
        BYTE* byte = bytes.data();
        for (std::size_t k = 0; k < text.size(); ++k) {
            byte[2 * k] = static_cast<BYTE>(text[k] & 0xFF);
            byte[2 * k + 1] = static_cast<BYTE>((text[k] >> 8) & 0xFF);
        }
        return;
    }
    std::size_t i = 0;
    for (utf16::Units units(text.data(), text.size()); !units.done(); i += 2) {
        char16_t unit = units.next();
        bytes[i] = static_cast<BYTE>(unit & 0xFF);
        bytes[i + 1] = static_cast<BYTE>(unit >> 8);
    }
}

// The key derived from a password, with the handles it needs, released in reverse order.
class PasswordKey {
  public:
    PasswordKey() = default;
    PasswordKey(const PasswordKey&) = delete;
    PasswordKey& operator=(const PasswordKey&) = delete;
    ~PasswordKey() {
        if (m_key) CryptDestroyKey(m_key);
        if (m_hash) CryptDestroyHash(m_hash);
        if (m_context) CryptReleaseContext(m_context, 0);
    }

    bool derive(const ZString& password) {
        SecretBytes bytes(2 * utf16Length(password));
        putUtf16Bytes(password, bytes);
        return CryptAcquireContextW(&m_context, nullptr, nullptr, PROV_RSA_FULL, 0) &&
               CryptCreateHash(m_context, CALG_MD5, 0, 0, &m_hash) &&
               CryptHashData(m_hash, bytes.data(), static_cast<DWORD>(bytes.size()), 0) &&
               CryptDeriveKey(m_context, CALG_RC4, m_hash, CRYPT_EXPORTABLE, &m_key);
    }

    HCRYPTKEY key() const { return m_key; }

  private:
    HCRYPTPROV m_context = 0;
    HCRYPTHASH m_hash = 0;
    HCRYPTKEY m_key = 0;
};

// The pair printf's "%2x" writes for each byte: " a" for 10, "ab" for 171.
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

#if defined(__SSE2__)
// Eight cipher bytes, sixteen characters of the text form, at a time.
constexpr std::size_t kPairsPerStep = 8;
static_assert(sizeof(wchar_t) == 4, "a text form character fills a 32-bit lane");

// The first character of each pair: the low byte of each 16-bit lane.
__m128i firstOfPairs() {
    return _mm_set1_epi16(0x00FF);
}

void writeStep(const BYTE* bytes, wchar_t* text) {
    __m128i value = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(bytes));
    __m128i nibble = _mm_set1_epi8(0x0F);
    __m128i digits = _mm_unpacklo_epi8(_mm_and_si128(_mm_srli_epi16(value, 4), nibble),
                                       _mm_and_si128(value, nibble));
    __m128i letters =
        _mm_and_si128(_mm_cmpgt_epi8(digits, _mm_set1_epi8(9)), _mm_set1_epi8('a' - '0' - 10));
    __m128i written = _mm_add_epi8(_mm_add_epi8(digits, _mm_set1_epi8('0')), letters);
    __m128i blank = _mm_and_si128(_mm_cmpeq_epi8(digits, _mm_setzero_si128()), firstOfPairs());
    written =
        _mm_or_si128(_mm_andnot_si128(blank, written), _mm_and_si128(blank, _mm_set1_epi8(' ')));
    __m128i zero = _mm_setzero_si128();
    __m128i low = _mm_unpacklo_epi8(written, zero), high = _mm_unpackhi_epi8(written, zero);
    auto* out = reinterpret_cast<__m128i*>(text);
    _mm_storeu_si128(out, _mm_unpacklo_epi16(low, zero));
    _mm_storeu_si128(out + 1, _mm_unpackhi_epi16(low, zero));
    _mm_storeu_si128(out + 2, _mm_unpacklo_epi16(high, zero));
    _mm_storeu_si128(out + 3, _mm_unpackhi_epi16(high, zero));
}

// Reads sixteen characters as eight pairs as encryptString writes them; false, and nothing
// written, when one is in another form.
bool readStep(const wchar_t* text, BYTE* bytes) {
    auto* in = reinterpret_cast<const __m128i*>(text);
    // A character outside 0 to 255 saturates to 0 or 255: neither a digit nor a blank.
    __m128i units =
        _mm_packus_epi16(_mm_packs_epi32(_mm_loadu_si128(in), _mm_loadu_si128(in + 1)),
                         _mm_packs_epi32(_mm_loadu_si128(in + 2), _mm_loadu_si128(in + 3)));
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

void writeTextForm(const SecretBytes& cipher, ZString& out) {
    out.resize(2 * cipher.size());
    wchar_t* text = out.data();
    std::size_t done = 0;
#if defined(__SSE2__)
    for (; done + kPairsPerStep <= cipher.size(); done += kPairsPerStep)
        writeStep(cipher.data() + done, text + 2 * done);
#endif
    for (std::size_t i = done; i < cipher.size(); ++i)
        std::memcpy(text + 2 * i, kPairTable.pairs[cipher[i]], sizeof kPairTable.pairs[0]);
}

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

// The byte of a pair as encryptString writes it (digits of either case), -1 for any other pair.
int writtenPair(wchar_t first, wchar_t second) {
    // Both ASCII: a negative unit sets the sign bit, so one comparison covers both.
    if (static_cast<std::uint32_t>(first | second) >= 128) return -1;
    int high = kDigitTable.high[first], low = kDigitTable.low[second];
    return (high | low) < 0 ? -1 : high * 16 + low;
}

// A group read as scanf's "%x" reads it (white space, sign, a lone digit); 0 when it does not
// parse.
BYTE scanGroup(wchar_t first, wchar_t second) {
    const wchar_t group[3] = {first, second, L'\0'};
    unsigned value = 0;
    if (std::swscanf(group, L"%x", &value) != 1) return 0;
    return static_cast<BYTE>(value & 0xFF);
}

BYTE decodePair(wchar_t first, wchar_t second) {
    int byte = writtenPair(first, second);
    return byte >= 0 ? static_cast<BYTE>(byte) : scanGroup(first, second);
}

// Bytes enough for the text form's groups, completed to an even number with a zero byte.
std::size_t cipherSize(const ZString& textForm) {
    std::size_t groups = (textForm.size() + 1) / 2;
    return groups + groups % 2;
}

// Each group of two characters as a byte; a last single character is a group of its own.
void readTextForm(const ZString& textForm, SecretBytes& cipher) {
    const wchar_t* text = textForm.data();
    std::size_t pairs = textForm.size() / 2, done = 0;
    BYTE* byte = cipher.data();
#if defined(__SSE2__)
    // Until a pair in another form; from there on each pair is read on its own.
    while (done + kPairsPerStep <= pairs && readStep(text + 2 * done, byte + done))
        done += kPairsPerStep;
#endif
    for (std::size_t i = done; i < pairs; ++i) byte[i] = decodePair(text[2 * i], text[2 * i + 1]);
    if (textForm.size() % 2 != 0) byte[pairs] = scanGroup(text[2 * pairs], L'\0');
}

// The bytes as UTF-16 code units, low byte first, up to the first NUL.
void readUtf16Units(const SecretBytes& bytes, ZString& text) {
    std::size_t units = bytes.size() / 2;
    text.resize(units);
    const BYTE* byte = bytes.data();
    wchar_t* unit = text.data();
    for (std::size_t i = 0; i < units; ++i)
        unit[i] = static_cast<wchar_t>(byte[2 * i] | (byte[2 * i + 1] << 8));
    if (const wchar_t* end = std::wmemchr(unit, L'\0', units)) text.resize(end - unit);
}

// The text's UTF-16 code units: an element above 0xFFFF is the surrogate pair it stands for.
ZString utf16UnitsOf(const ZString& text) {
    ZString units;
    units.reserve(utf16Length(text));
    utf16::appendUnits(text.data(), text.size(), units);
    return units;
}

bool encryptInto(const ZString& plainText, ZString& out, const ZString& password) {
    SecretBytes bytes(2 * utf16Length(plainText));
    putUtf16Bytes(plainText, bytes);
    PasswordKey key;
    DWORD length = static_cast<DWORD>(bytes.size());
    if (!key.derive(password) ||
        !CryptEncrypt(key.key(), 0, TRUE, 0, bytes.data(), &length, length))
        return false;
    writeTextForm(bytes, out);
    return true;
}

bool decryptInto(const ZString& textForm, ZString& out, const ZString& password) {
    SecretBytes bytes(cipherSize(textForm));
    readTextForm(textForm, bytes);
    PasswordKey key;
    DWORD length = static_cast<DWORD>(bytes.size());
    if (!key.derive(password) || !CryptDecrypt(key.key(), 0, TRUE, 0, bytes.data(), &length))
        return false;
    SecretText plain;
    readUtf16Units(bytes, plain.text());
    // The caller's earlier text goes into plain and is wiped with it.
    out.swap(plain.text());
    return true;
}

bool hasKeyPair(HCRYPTPROV context, DWORD keySpec) {
    HCRYPTKEY key = 0;
    if (CryptGetUserKey(context, keySpec, &key)) {
        CryptDestroyKey(key);
        return true;
    }
    if (GetLastError() != NTE_NO_KEY || !CryptGenKey(context, keySpec, 0, &key)) return false;
    CryptDestroyKey(key);
    return true;
}

}  // namespace

ZCryptUtility::ZCryptUtility() : m_clientReady(false) {
    m_clientReady = setupCryptoClient();
}

ZCryptUtility::~ZCryptUtility() = default;

bool ZCryptUtility::setupCryptoClient() {
    HCRYPTPROV context = 0;
    if (!CryptAcquireContextW(&context, nullptr, MS_DEF_PROV_W, PROV_RSA_FULL, 0) &&
        !CryptAcquireContextW(&context, nullptr, MS_DEF_PROV_W, PROV_RSA_FULL, CRYPT_NEWKEYSET))
        return false;
    bool ready = hasKeyPair(context, AT_SIGNATURE) && hasKeyPair(context, AT_KEYEXCHANGE);
    CryptReleaseContext(context, 0);
    return ready;
}

bool ZCryptUtility::encryptString(const ZString& plainText, ZString& out,
                                  const ZString& password) const noexcept {
    out.makeEmpty();
    if (utf16Length(plainText) > kMaxPlainText || !m_clientReady) return false;
    try {
        if (encryptInto(plainText, out, password)) return true;
    } catch (const std::bad_alloc&) {
    }
    out.makeEmpty();
    return false;
}

bool ZCryptUtility::decryptString(const ZString& textForm, ZString& out,
                                  const ZString& password) const noexcept {
    std::size_t units = utf16Length(textForm);
    if (units > kMaxTextForm || !m_clientReady) return false;
    try {
        if (units == textForm.size() ? decryptInto(textForm, out, password)
                                     : decryptInto(utf16UnitsOf(textForm), out, password))
            return true;
    } catch (const std::bad_alloc&) {
    }
    out.makeEmpty();
    return false;
}
