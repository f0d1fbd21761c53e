// Encryption of short texts with a password into the text form of hexadecimal pairs, and back.
#include "ZCryptUtility.h"

#include <cstring>
#include <cwchar>
#include <memory>
#include <new>

#include "ByteText.h"
#include "Utf16.h"
#include "WinApi.h"
#include "WinCrypt.h"

namespace {

constexpr ZString::size_type kMaxPlainText = 1000;
// Four characters for each character that encryptString accepts.
constexpr ZString::size_type kMaxTextForm = 4 * kMaxPlainText;

// Wipes a buffer over its whole capacity: the part beyond its size may have held data too.
template <class Buffer>
void wipeCapacity(Buffer& buffer) {
    buffer.resize(buffer.capacity());
    SecureZeroMemory(buffer.data(), buffer.size() * sizeof buffer[0]);
}

// Bytes that hold plain text or key material: allocated once at their final size, wiped before
// they are given back. Each user fills them whole.
class SecretBytes {
  public:
    explicit SecretBytes(std::size_t size) : m_bytes(new BYTE[size]), m_size(size) {}
    ~SecretBytes() { SecureZeroMemory(m_bytes.get(), m_size); }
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
    if (byte_text::onlyUnits(text.data(), text.size())) return text.size();
    return utf16::unitCount(text.data(), text.size());
}

// The text's UTF-16 code units as two bytes each, low byte first, into bytes of twice their
// number.
void putUtf16Bytes(const ZString& text, SecretBytes& bytes) {
    if (bytes.size() == 2 * text.size())
        return byte_text::putUtf16Le(text.data(), text.size(), bytes.data());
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

void writeTextForm(const SecretBytes& cipher, ZString& out) {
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

// Bytes enough for the text form's groups, completed to an even number with a zero byte.
std::size_t cipherSize(const ZString& textForm) {
    std::size_t groups = (textForm.size() + 1) / 2;
    return groups + groups % 2;
}

// Each group of two characters as a byte; a last single character is a group of its own.
void readTextForm(const ZString& textForm, SecretBytes& cipher) {
    const wchar_t* text = textForm.data();
    std::size_t pairs = textForm.size() / 2;
    BYTE* byte = cipher.data();
    // Pairs as encryptString writes them in one go, each other one as scanf reads it.
    std::size_t read = 0;
    while ((read += byte_text::getHexPairs(text + 2 * read, pairs - read, byte + read)) < pairs) {
        byte[read] = scanGroup(text[2 * read], text[2 * read + 1]);
        ++read;
    }
    std::size_t groups = pairs;
    if (textForm.size() % 2 != 0) byte[groups++] = scanGroup(text[2 * pairs], L'\0');
    if (groups < cipher.size()) byte[groups] = 0;
}

// The bytes as UTF-16 code units, low byte first, up to the first NUL.
void readUtf16Units(const SecretBytes& bytes, ZString& text) {
    std::size_t units = bytes.size() / 2;
    text.resize(units);
    wchar_t* unit = text.data();
    byte_text::getUtf16Le(bytes.data(), units, unit);
    if (const wchar_t* end = std::wmemchr(unit, L'\0', units)) text.resize(end - unit);
}

// The text's UTF-16 code units: an element above 0xFFFF is the surrogate pair it stands for.
ZString utf16UnitsOf(const ZString& text) {
    ZString units;
    units.reserve(utf16Length(text));
    utf16::appendUnits(text.data(), text.size(), units);
    return units;
}

bool encryptInto(const ZString& plainText, std::size_t units, ZString& out,
                 const ZString& password) {
    SecretBytes bytes(2 * units);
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
    std::size_t units = utf16Length(plainText);
    if (units > kMaxPlainText || !m_clientReady) return false;
    try {
        if (encryptInto(plainText, units, out, password)) return true;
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
