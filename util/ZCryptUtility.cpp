#include "ZCryptUtility.h"

#include <string.h>

#include <cwchar>
#include <vector>

#include "Utf16.h"
#include "WinApi.h"
#include "WinCrypt.h"

namespace {

constexpr ZString::size_type kMaxPlainText = 1000;
// Four characters for each character that encryptString accepts.
constexpr ZString::size_type kMaxTextForm = 4 * kMaxPlainText;

// Bytes that hold plain text or key material are wiped before they are given back.
class SecretBytes {
  public:
    explicit SecretBytes(std::size_t size) : m_bytes(size, 0) {}
    ~SecretBytes() {
        if (!m_bytes.empty()) explicit_bzero(m_bytes.data(), m_bytes.size());
    }
    SecretBytes(const SecretBytes&) = delete;
    SecretBytes& operator=(const SecretBytes&) = delete;

    BYTE* data() { return m_bytes.data(); }
    std::size_t size() const { return m_bytes.size(); }
    BYTE& operator[](std::size_t i) { return m_bytes[i]; }
    void push_back(BYTE byte) { m_bytes.push_back(byte); }

  private:
    std::vector<BYTE> m_bytes;
};

// An element above 0xFFFF counts as its surrogate pair, as on Windows.
std::size_t utf16Length(const ZString& text) {
    return utf16::unitCount(text.data(), text.size());
}

// The text's UTF-16 code units as two bytes each, low byte first, into bytes of twice their
// number.
void putUtf16Bytes(const ZString& text, SecretBytes& bytes) {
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

// The pair printf's "%2x" writes for a byte.
void appendPair(ZString& out, BYTE byte) {
    static const wchar_t kDigits[] = L"0123456789abcdef";
    out.push_back(byte < 16 ? L' ' : kDigits[byte >> 4]);
    out.push_back(kDigits[byte & 0xF]);
}

int hexValue(wchar_t c) {
    if (c >= L'0' && c <= L'9') return c - L'0';
    if (c >= L'a' && c <= L'f') return c - L'a' + 10;
    if (c >= L'A' && c <= L'F') return c - L'A' + 10;
    return -1;
}

// A group of the text form read as scanf's "%x" reads it; 0 when it does not parse. The pairs
// that encryptString writes are read directly, anything else by swscanf itself.
BYTE decodeGroup(const ZString& textForm, ZString::size_type at) {
    wchar_t group[3] = {textForm[at], at + 1 < textForm.size() ? textForm[at + 1] : L'\0', L'\0'};
    int high = group[0] == L' ' ? 0 : hexValue(group[0]), low = hexValue(group[1]);
    if (high >= 0 && low >= 0) return static_cast<BYTE>(high * 16 + low);
    unsigned value = 0;
    if (std::swscanf(group, L"%x", &value) != 1) return 0;
    return static_cast<BYTE>(value & 0xFF);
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
                                  const ZString& password) const {
    out.makeEmpty();
    if (utf16Length(plainText) > kMaxPlainText || !m_clientReady) return false;
    SecretBytes bytes(2 * utf16Length(plainText));
    putUtf16Bytes(plainText, bytes);
    PasswordKey key;
    DWORD length = static_cast<DWORD>(bytes.size());
    if (!key.derive(password) ||
        !CryptEncrypt(key.key(), 0, TRUE, 0, bytes.data(), &length, length))
        return false;
    out.reserve(2 * bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) appendPair(out, bytes[i]);
    return true;
}

bool ZCryptUtility::decryptString(const ZString& textForm, ZString& out,
                                  const ZString& password) const {
    if (textForm.size() > kMaxTextForm || !m_clientReady) return false;
    SecretBytes bytes(0);
    for (ZString::size_type at = 0; at < textForm.size(); at += 2)
        bytes.push_back(decodeGroup(textForm, at));
    if (bytes.size() % 2 != 0) bytes.push_back(0);
    PasswordKey key;
    DWORD length = static_cast<DWORD>(bytes.size());
    if (!key.derive(password) || !CryptDecrypt(key.key(), 0, TRUE, 0, bytes.data(), &length)) {
        out.makeEmpty();
        return false;
    }
    ZString plain;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        wchar_t unit = static_cast<wchar_t>(bytes[i] | (bytes[i + 1] << 8));
        if (unit == L'\0') break;
        plain.push_back(unit);
    }
    out.swap(plain);
    explicit_bzero(plain.data(), plain.size() * sizeof(wchar_t));
    return true;
}
