// Encryption of short texts with a password into the text form of hexadecimal pairs, and back.
#include "ZCryptUtility.h"

#include <cwchar>
#include <new>

#include "ByteText.h"
#include "Utf16.h"
#include "WinApi.h"
#include "WinCrypt.h"

namespace {

constexpr ZString::size_type kMaxPlainText = 1000;
// Four characters for each character that encryptString accepts.
constexpr ZString::size_type kMaxTextForm = 4 * kMaxPlainText;
// Both the plain text's bytes and those a text form decodes to.
constexpr std::size_t kMaxBytes = 2 * kMaxPlainText;

// Wipes a buffer over its whole capacity: the part beyond its size may have held data too.
template <class Buffer>
void wipeCapacity(Buffer& buffer) {
    buffer.resize(buffer.capacity());
    SecureZeroMemory(buffer.data(), buffer.size() * sizeof buffer[0]);
}

// Room for plain text or key material on the stack, so that no allocation can fail; wiped
// whole when it goes.
template <std::size_t Room>
class SecretBytes {
  public:
    SecretBytes() = default;
    ~SecretBytes() { SecureZeroMemory(m_bytes, Room); }
    SecretBytes(const SecretBytes&) = delete;
    SecretBytes& operator=(const SecretBytes&) = delete;

    // How many of the bytes are in use.
    void resize(std::size_t size) { m_size = size; }
    BYTE* data() { return m_bytes; }
    const BYTE* data() const { return m_bytes; }
    std::size_t size() const { return m_size; }
    BYTE& operator[](std::size_t i) { return m_bytes[i]; }

  private:
    BYTE m_bytes[Room];
    std::size_t m_size = 0;
};

using TextBytes = SecretBytes<kMaxBytes>;

// The text's UTF-16 code units as two bytes each, low byte first; false when they are more than
// encryptString takes.
bool putUtf16Bytes(const ZString& text, TextBytes& bytes) {
    bytes.resize(2 * text.size());
    if (byte_text::putUtf16Le(text.data(), text.size(), bytes.data())) return true;
    // An element above 0xFFFF counts as its surrogate pair, as on Windows.
    std::size_t units = utf16::unitCount(text.data(), text.size());
    if (units > kMaxPlainText) return false;
    bytes.resize(2 * units);
    std::size_t i = 0;
    for (utf16::Units unit(text.data(), text.size()); !unit.done(); i += 2) {
        char16_t value = unit.next();
        bytes[i] = static_cast<BYTE>(value & 0xFF);
        bytes[i + 1] = static_cast<BYTE>(value >> 8);
    }
    return true;
}

// Hashes the password's UTF-16 code units, low byte first, a piece at a time.
bool hashPassword(HCRYPTHASH hash, const ZString& password) {
    constexpr std::size_t kPiece = 256;
    SecretBytes<kPiece> piece;
    std::size_t filled = 0;
    for (utf16::Units units(password.data(), password.size()); !units.done();) {
        char16_t unit = units.next();
        piece[filled++] = static_cast<BYTE>(unit & 0xFF);
        piece[filled++] = static_cast<BYTE>(unit >> 8);
        if (filled == kPiece) {
            if (!CryptHashData(hash, piece.data(), static_cast<DWORD>(filled), 0)) return false;
            filled = 0;
        }
    }
    return CryptHashData(hash, piece.data(), static_cast<DWORD>(filled), 0);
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
        return CryptAcquireContextW(&m_context, nullptr, nullptr, PROV_RSA_FULL, 0) &&
               CryptCreateHash(m_context, CALG_MD5, 0, 0, &m_hash) &&
               hashPassword(m_hash, password) &&
               CryptDeriveKey(m_context, CALG_RC4, m_hash, CRYPT_EXPORTABLE, &m_key);
    }

    HCRYPTKEY key() const { return m_key; }

  private:
    HCRYPTPROV m_context = 0;
    HCRYPTHASH m_hash = 0;
    HCRYPTKEY m_key = 0;
};

void writeTextForm(const TextBytes& cipher, ZString& out) {
    out.resize(2 * cipher.size());
    byte_text::putHexPairs(cipher.data(), cipher.size(), out.data());
}

// A group read as scanf's "%x" reads it (white space, sign, a lone digit); 0 when it does not
// parse.
BYTE scanGroup(wchar_t first, wchar_t second) {
    const wchar_t group[3] = {first, second, L'\0'};
    unsigned value = 0;
    if (std::swscanf(group, L"%x", &value) != 1) return 0;
    return static_cast<BYTE>(value & 0xFF);
}

// The bytes of the groups, completed with a zero byte to an even number.
void padCipher(std::size_t groups, TextBytes& cipher) {
    cipher.resize(groups + groups % 2);
    if (groups % 2 != 0) cipher[groups] = 0;
}

// Each group of two code units as a byte; a last single one is a group of its own.
void readTextForm(const wchar_t* text, std::size_t units, TextBytes& cipher) {
    std::size_t pairs = units / 2;
    BYTE* byte = cipher.data();
    // Pairs as encryptString writes them in one go, each other one as scanf reads it.
    std::size_t read = 0;
    while ((read += byte_text::getHexPairs(text + 2 * read, pairs - read, byte + read)) < pairs) {
        byte[read] = scanGroup(text[2 * read], text[2 * read + 1]);
        ++read;
    }
    std::size_t groups = pairs;
    if (units % 2 != 0) byte[groups++] = scanGroup(text[2 * pairs], L'\0');
    padCipher(groups, cipher);
}

// A text form as encryptString writes it: only pairs, each character one code unit.
bool readWrittenForm(const ZString& textForm, TextBytes& cipher) {
    std::size_t pairs = textForm.size() / 2;
    if (textForm.size() % 2 != 0 ||
        byte_text::getHexPairs(textForm.data(), pairs, cipher.data()) != pairs)
        return false;
    padCipher(pairs, cipher);
    return true;
}

// The cipher bytes of a text form; false when, counted in UTF-16 code units, it is too long.
bool decodeTextForm(const ZString& textForm, TextBytes& cipher) {
    if (readWrittenForm(textForm, cipher)) return true;
    // An element above 0xFFFF counts as its surrogate pair, as on Windows.
    std::size_t units = utf16::unitCount(textForm.data(), textForm.size());
    if (units > kMaxTextForm) return false;
    if (units == textForm.size()) {
        readTextForm(textForm.data(), units, cipher);
        return true;
    }
    ZString converted;
    converted.reserve(units);
    utf16::appendUnits(textForm.data(), textForm.size(), converted);
    readTextForm(converted.data(), units, cipher);
    return true;
}

// The bytes as UTF-16 code units, low byte first, up to the first NUL, in place of the text,
// whose earlier content is wiped.
void readUtf16Units(const TextBytes& bytes, ZString& text) {
    wipeCapacity(text);
    text.clear();
    std::size_t units = bytes.size() / 2;
    text.resize(units);
    wchar_t* unit = text.data();
    byte_text::getUtf16Le(bytes.data(), units, unit);
    if (const wchar_t* end = std::wmemchr(unit, L'\0', units)) text.resize(end - unit);
}

bool encryptInto(TextBytes& bytes, ZString& out, const ZString& password) {
    PasswordKey key;
    DWORD length = static_cast<DWORD>(bytes.size());
    if (!key.derive(password) ||
        !CryptEncrypt(key.key(), 0, TRUE, 0, bytes.data(), &length, length))
        return false;
    writeTextForm(bytes, out);
    return true;
}

bool decryptInto(TextBytes& bytes, ZString& out, const ZString& password) {
    PasswordKey key;
    DWORD length = static_cast<DWORD>(bytes.size());
    if (!key.derive(password) || !CryptDecrypt(key.key(), 0, TRUE, 0, bytes.data(), &length))
        return false;
    readUtf16Units(bytes, out);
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
    // Each element is at least one code unit.
    if (plainText.size() > kMaxPlainText || !m_clientReady) return false;
    try {
        TextBytes bytes;
        if (putUtf16Bytes(plainText, bytes) && encryptInto(bytes, out, password)) return true;
    } catch (const std::bad_alloc&) {
    }
    out.makeEmpty();
    return false;
}

bool ZCryptUtility::decryptString(const ZString& textForm, ZString& out,
                                  const ZString& password) const noexcept {
    if (textForm.size() > kMaxTextForm || !m_clientReady) return false;
    try {
        TextBytes cipher;
        if (!decodeTextForm(textForm, cipher)) return false;
        if (decryptInto(cipher, out, password)) return true;
    } catch (const std::bad_alloc&) {
    }
    out.makeEmpty();
    return false;
}
