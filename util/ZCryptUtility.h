#pragma once

#include "NkExport.h"
#include "ZObject.h"
#include "ZString.h"

/// Encrypts short texts with a password into a text of hexadecimal pairs, and back: the RC4 key
/// is the MD5 digest of the password's UTF-16 code units (low byte first), the plain text's code
/// units are encrypted as two bytes each, low byte first, and each cipher byte is written as
/// printf's "%2x" writes it (" a" for 10). A text of n characters becomes 4n characters.
///
/// This keeps short settings from casual reading, nothing more: there is no integrity check, and
/// a wrong password decrypts to another text without an error. No password, key or plain text is
/// kept, logged or shown.
class NK_EXPORT ZCryptUtility : public ZObject {
  public:
    /// Makes sure the user's default key container exists; without it both operations refuse.
    ZCryptUtility();
    ZCryptUtility(const ZCryptUtility&) = default;
    ZCryptUtility& operator=(const ZCryptUtility&) = default;
    ~ZCryptUtility() override;

    /// At most 1000 characters. out is empty unless the result is true.
    bool encryptString(const ZString& plainText, ZString& out,
                       const ZString& password) const noexcept;
    /// A text form of at most 4000 characters, as encryptString makes them. Too long, or no
    /// service: false and out unchanged. Another failure (of the service, or of memory): false
    /// and out empty.
    bool decryptString(const ZString& textForm, ZString& out,
                       const ZString& password) const noexcept;

  private:
    bool setupCryptoClient();

    bool m_clientReady;
};
