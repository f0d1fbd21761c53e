// ZCryptUtility: known answers, limits, the text form and failures of the crypto service.
#include <gtest/gtest.h>

#include <cwchar>

#include "ReferenceCrypto.h"
#include "WinCrypt.h"
#include "WinTestHooks.h"
#include "ZCryptUtility.h"

using win_test::CryptCall;

namespace {

// Compares ZCryptUtility with an independent reference: UTF-16 text under RC4, keyed by the MD5 of
// the password, each cipher byte written as two characters. Encryption is checked against
// reference::encrypt, and decryption of hand-made forms against plainOf, which works from the
// cipher bytes that a form should decode to. The fixture resets the crypto state around each test,
// so that failures set by one do not reach the next, and checks in between that no handle stayed
// open. The limits of 1000 units of text and 4000 of text form run through the tests.
class CryptUtility : public ::testing::Test {
  protected:
    void SetUp() override { win_test::resetCrypt(); }
    void TearDown() override {
        EXPECT_EQ(win_test::openCryptHandles(), 0u) << "every handle is released";
        win_test::resetCrypt();
    }

    // A repeatable text without zero units or surrogates, so its size is also its count of UTF-16
    // units. Every seventh element gets a high byte: place 7 holds 0x68 + 0x3000 = 0x3068, while
    // place 8 holds 0x69.
    static ZString textOf(std::size_t length) {
        ZString text;
        for (std::size_t i = 0; i < length; ++i)
            text.push_back(static_cast<wchar_t>(L'a' + i % 26 + (i % 7 == 0 ? 0x3000 : 0)));
        return text;
    }
};

// A text form made from cipher bytes chosen by the test: what decrypting it must give.
ZString plainOf(const reference::Bytes& cipher, const std::wstring& password) {
    // Decryption yields whole 16-bit units, so an odd last byte needs a partner: 41 42 0a becomes
    // 41 42 0a 00. RC4 still runs over the added zero, so the high byte of that last unit is a key
    // stream byte, not 0.
    reference::Bytes padded = cipher;
    if (padded.size() % 2) padded.push_back(0);
    reference::Bytes plain = reference::rc4(reference::md5(reference::utf16le(password)), padded);
    ZString text;
    for (std::size_t i = 0; i + 1 < plain.size(); i += 2) {
        wchar_t unit = static_cast<wchar_t>(plain[i] | (plain[i + 1] << 8));
        // The decrypted text ends at its first zero unit. Zero bytes in the cipher do not end it,
        // as they turn into key stream bytes.
        if (!unit) break;
        text.push_back(unit);
    }
    return text;
}

}  // namespace

TEST_F(CryptUtility, KnownAnswers) {
    ZCryptUtility crypt;
    ZString out;
    ASSERT_TRUE(crypt.encryptString(L"abc", out, L"secret"));
    // A fixed literal, so that a mistake shared with the reference would still show. Three units
    // are six bytes and so twelve characters.
    EXPECT_EQ(out, L"683e767b133b");
    struct Case {
        std::wstring text, password;
    };
    const Case cases[] = {
        {L"abc", L"secret"},
        {L"Gr\u00F6\u00DFe \u65E5\u672C \xD83D\xDE00", L"p\u00E4ssw\u00F6rd"},
        {L"no password", L""},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(crypt.encryptString(ZString(c.text), out, ZString(c.password)));
        EXPECT_EQ(out, reference::encrypt(c.text, c.password));
        // Two bytes for each UTF-16 unit and two characters for each byte.
        EXPECT_EQ(out.size(), 4 * c.text.size());
    }
    ASSERT_TRUE(crypt.encryptString(textOf(333), out, L"long"));
    EXPECT_EQ(out, reference::encrypt(textOf(333), L"long"));

    // Passwords longer than the piece of 128 units that is hashed at a time; one with a pair
    // across the end of the first piece.
    const std::wstring acrossPiece = std::wstring(127, L'p') + wchar_t(0xD83D) + wchar_t(0xDD11);
    // push_back puts in one element above 0xFFFF. It becomes the units 0xD83D and 0xDD11, the
    // 128th and 129th, so the pair has one half in each piece.
    ZString acrossPieceWide(std::wstring(127, L'p'));
    acrossPieceWide.push_back(wchar_t(0x1F511));
    struct Password {
        ZString given;
        std::wstring units;
    };
    // 128 units fill one piece exactly, 300 take pieces of 128, 128 and 44, and the last password
    // has 127 + 2 + 200 = 329 units.
    const Password passwords[] = {
        {textOf(128), textOf(128)},
        {textOf(300), textOf(300)},
        {acrossPieceWide + textOf(200), acrossPiece + std::wstring(textOf(200))},
    };
    for (const Password& password : passwords) {
        ASSERT_TRUE(crypt.encryptString(L"abc", out, password.given));
        EXPECT_EQ(out, reference::encrypt(L"abc", password.units)) << password.units.size();
    }
}

TEST_F(CryptUtility, RoundTripsAndLimits) {
    ZCryptUtility crypt;
    for (std::size_t length : {0u, 1u, 500u, 501u, 1000u}) {
        // The stale content shows that decrypting replaces the output, even when the result is the
        // empty text.
        ZString plain = textOf(length), form, back = L"stale";
        ASSERT_TRUE(crypt.encryptString(plain, form, L"key")) << length;
        ASSERT_TRUE(crypt.decryptString(form, back, L"key")) << length;
        EXPECT_EQ(back, plain) << length;
    }
    ZString out = L"stale";
    // The two calls treat their output differently when the input is too long: encryptString
    // empties it, decryptString leaves the caller's text as it was.
    EXPECT_FALSE(crypt.encryptString(textOf(1001), out, L"key"));
    EXPECT_TRUE(out.isEmpty());
    ZString tooLong(std::wstring(4001, L'a')), kept = L"kept";
    EXPECT_FALSE(crypt.decryptString(tooLong, kept, L"key"));
    EXPECT_EQ(kept, L"kept");
    ZString longest;
    ASSERT_TRUE(crypt.encryptString(textOf(1000), longest, L"key"));
    // 1000 units give 4 * 1000 = 4000 characters, exactly the longest form that decryptString
    // takes.
    ASSERT_EQ(longest.size(), 4000u);
    EXPECT_TRUE(crypt.decryptString(longest, kept, L"key")) << "every accepted text decrypts again";
}

TEST_F(CryptUtility, TextFormWritesSmallBytesWithABlank) {
    ZCryptUtility crypt;
    ZString form;
    ASSERT_TRUE(crypt.encryptString(textOf(1000), form, L"pairs"));
    std::size_t small = 0;
    // Each even place starts a byte. One below 16 is padded with a blank, so 0x0b is written " b"
    // and not "0b".
    for (std::size_t i = 0; i < form.size(); i += 2) {
        EXPECT_NE(form[i], L'0') << "no leading zero at " << i;
        if (form[i] == L' ') ++small;
    }
    EXPECT_GT(small, 0u) << "2000 bytes hold some below 16";
}

TEST_F(CryptUtility, ShortTextsHaveTheirKnownForms) {
    // Forms of at most six bytes, written pair by pair; some bytes among them are 0.
    ZCryptUtility crypt;
    bool zeroByte = false;
    // The lengths run through 1, 2 and 3 units. The first unit goes from 0x20 to 0x277 and so
    // takes every value of its low byte. The key stream is the same for each n, so at some n that
    // byte equals the first key stream byte and encrypts to 0.
    for (int n = 0; n < 600; ++n) {
        std::wstring text(1 + n % 3, static_cast<wchar_t>(L'!' + n % 90));
        text[0] = static_cast<wchar_t>(0x20 + n);
        ZString form;
        ASSERT_TRUE(crypt.encryptString(ZString(text), form, L"short"));
        const ZString known = reference::encrypt(text, L"short");
        EXPECT_EQ(form, known) << n;
        for (std::size_t i = 0; i + 1 < known.size(); i += 2)
            zeroByte = zeroByte || (known[i] == L' ' && known[i + 1] == L'0');
    }
    EXPECT_TRUE(zeroByte) << "no form held a byte of 0";
}

TEST_F(CryptUtility, DecodingFollowsScanfHex) {
    ZCryptUtility crypt;
    struct Case {
        const wchar_t* form;
        reference::Bytes cipher;
    };
    // Each group of two characters is read by itself and its low byte kept. " 0 04142" splits into
    // " 0", " 0", "41" and "42"; "-1" reads as 0xFFFFFFFF and leaves 0xff.
    const Case cases[] = {
        {L" 0 04142", {0x00, 0x00, 0x41, 0x42}},  // zero bytes decrypt in full
        {L"4142a", {0x41, 0x42, 0x0a}},           // odd length: the last digit alone
        {L"zz41", {0x00, 0x41}},                  // a group that does not parse gives 0
        {L" fF", {0x0f, 0x0f}},                   // "%x" reads "F" alone, any case
        {L"-1+a", {0xff, 0x0a}},                  // and takes a sign
        {L"AB\t5", {0xab, 0x05}},                 // upper case, other white space
        {L"", {}},
    };
    for (const Case& c : cases) {
        ZString out = L"stale";
        EXPECT_TRUE(crypt.decryptString(c.form, out, L"secret")) << ZString(c.form).toUtf8();
        EXPECT_EQ(out, plainOf(c.cipher, L"secret")) << ZString(c.form).toUtf8();
    }
}

TEST_F(CryptUtility, AnElementAboveFFFFIsEncryptedAsItsSurrogatePair) {
    const std::wstring pair = {L'a', wchar_t(0xD83D), wchar_t(0xDE00)};
    ZString wide(L"a"), password(L"p");
    wide.push_back(wchar_t(0x1F600));
    password.push_back(wchar_t(0x1F511));
    ZCryptUtility crypt;
    ZString form, out;
    ASSERT_TRUE(crypt.encryptString(wide, form, password));
    // The password goes through the same split before it is hashed.
    EXPECT_EQ(form, reference::encrypt(pair, {L'p', wchar_t(0xD83D), wchar_t(0xDD11)}));
    ASSERT_TRUE(crypt.decryptString(form, out, password));
    // The text comes back as two surrogate elements, not as the single element that went in.
    EXPECT_EQ(out, ZString(pair));

    // A text form is read in groups of two UTF-16 units, so the pair splits across two groups.
    ZString wideForm(L"4");
    wideForm.push_back(wchar_t(0x1F600));
    wideForm += L"1";
    ASSERT_TRUE(crypt.decryptString(wideForm, out, L"secret"));
    // The units are '4', 0xD83D, 0xDE00 and '1'. The first group reads 4 and stops at the
    // surrogate; the second starts with one, does not parse and gives 0.
    EXPECT_EQ(out, plainOf({0x04, 0x00}, L"secret"));
}

// Texts at the limits, each with one element at a place of its own: one above 0xFFFF is two
// units, so that the text is one unit too long; others are not.
TEST_F(CryptUtility, TheLimitsCountAnElementAboveFFFFAsTwoWhereverItLies) {
    ZCryptUtility crypt;
    struct Case {
        wchar_t element;
        bool twoUnits;
    };
    // The values on both sides of each border: 0xFFFF still fits one unit, 0x10000 to 0x10FFFF
    // need a pair, and 0x110000 lies beyond Unicode and counts as one.
    const Case cases[] = {{wchar_t(0xFFFF), false},
                          {wchar_t(0x10000), true},
                          {wchar_t(0x10FFFF), true},
                          {wchar_t(0x110000), false}};
    for (const Case& c : cases) {
        // The first forty places are tried one by one, then every 37th up to 965. As 37 is odd,
        // the place keeps moving within blocks of eight or sixteen.
        for (std::size_t at = 0; at < 1000; at += at < 40 ? 1 : 37) {
            ZString plain = textOf(1000), out;
            // Replacing one of 1000 elements by a pair makes 1001 units, one over the limit.
            plain[at] = c.element;
            EXPECT_EQ(crypt.encryptString(plain, out, L"k"), !c.twoUnits) << at;
            ZString form(std::wstring(4000, L'7'));
            // The form grows from 4000 to 4001 units in the same way. An element that is no hex
            // digit does not make decryption fail, so the result depends on the length alone.
            form[4 * at] = c.element;
            EXPECT_EQ(crypt.decryptString(form, out, L"k"), !c.twoUnits) << at;
        }
    }
}

TEST_F(CryptUtility, EveryPairReadsAsScanfReadsIt) {
    ZCryptUtility crypt;
    const std::wstring characters = L" \t0123456789abcdefABCDEFxX+-gz\u00E9\u0130\uFF41";
    // Each pair among written ones, alone and at the twelfth pair of forms whose steps of
    // sixteen and eight pairs are read each its own way.
    struct Around {
        std::size_t before, after;
    };
    // With the pair itself the forms have 17 and 25 pairs, that is 16 + 1 and 16 + 8 + 1.
    const Around arounds[] = {{11, 5}, {11, 13}};
    for (wchar_t first : characters) {
        for (wchar_t second : characters) {
            const wchar_t pair[3] = {first, second, L'\0'};
            unsigned value = 0;
            // The C library's own answer is the expected one. "g1" does not parse and counts as 0;
            // "-1" gives 0xFFFFFFFF, of which 0xFF is kept.
            std::uint8_t byte = std::swscanf(pair, L"%x", &value) == 1 ? value & 0xFF : 0;
            ZString out;
            ASSERT_TRUE(crypt.decryptString(pair, out, L"secret"));
            EXPECT_EQ(out, plainOf({byte}, L"secret")) << ZString(pair).toUtf8();

            for (const Around& around : arounds) {
                std::wstring form = std::wstring(2 * around.before, L'7') + pair +
                                    std::wstring(2 * around.after, L'7');
                // The surrounding "77" pairs read as 0x77, so a tested pair that disturbs its
                // neighbours shows as well.
                reference::Bytes cipher(around.before + 1 + around.after, 0x77);
                cipher[around.before] = byte;
                ASSERT_TRUE(crypt.decryptString(form, out, L"secret"));
                EXPECT_EQ(out, plainOf(cipher, L"secret"))
                    << ZString(pair).toUtf8() << " among " << cipher.size();
            }
        }
    }
}

TEST_F(CryptUtility, WrongPasswordDecryptsToAnotherText) {
    ZCryptUtility crypt;
    ZString form, out;
    crypt.encryptString(L"the station password", form, L"right");
    // The text form carries nothing to check the password by, so a wrong one is no failure: the
    // call succeeds with other text.
    EXPECT_TRUE(crypt.decryptString(form, out, L"wrong"));
    EXPECT_NE(out, L"the station password");
}

TEST_F(CryptUtility, SetupCreatesTheContainerAndBothKeyPairs) {
    ZCryptUtility first;
    HCRYPTPROV context = 0;
    // Without flags this opens an existing container but does not create one, so success shows
    // that the constructor made it.
    ASSERT_TRUE(CryptAcquireContextW(&context, nullptr, nullptr, PROV_RSA_FULL, 0));
    for (DWORD spec : {AT_SIGNATURE, AT_KEYEXCHANGE}) {
        HCRYPTKEY key = 0;
        EXPECT_TRUE(CryptGetUserKey(context, spec, &key)) << spec;
        CryptDestroyKey(key);
    }
    CryptReleaseContext(context, 0);
    // This one finds the container and the keys in place, the other way through the setup.
    ZCryptUtility second;
    ZString out;
    EXPECT_TRUE(second.encryptString(L"x", out, L"p"));
}

TEST_F(CryptUtility, FailingSetupLeavesTheObjectUnusable) {
    struct Case {
        CryptCall call;
        DWORD error;
        unsigned occurrence;
    };
    // The number says which call of that kind fails. GetUserKey and GenKey fail once for each of
    // the two key pairs.
    const Case cases[] = {
        {CryptCall::AcquireContext, NTE_BAD_KEYSET, 2},  // the creating try fails too
        {CryptCall::GetUserKey, NTE_BAD_KEY, 1},        {CryptCall::GetUserKey, NTE_BAD_KEY, 2},
        {CryptCall::GenKey, NTE_BAD_FLAGS, 1},          {CryptCall::GenKey, NTE_BAD_FLAGS, 2},
    };
    for (const Case& c : cases) {
        // Keys left by an earlier case would change which calls the constructor makes.
        win_test::resetCrypt();
        win_test::failCryptCall(c.call, c.error, c.occurrence);
        ZCryptUtility crypt;
        ZString out = L"stale", kept = L"kept";
        EXPECT_FALSE(crypt.encryptString(L"abc", out, L"secret"));
        EXPECT_TRUE(out.isEmpty());
        // On an unusable object decryptString leaves its output alone, while encryptString empties
        // it.
        EXPECT_FALSE(crypt.decryptString(L"683e767b133b", kept, L"secret"));
        EXPECT_EQ(kept, L"kept");
        ZCryptUtility copy(crypt);
        EXPECT_FALSE(copy.encryptString(L"abc", out, L"secret")) << "the copy keeps the flag";
    }
}

TEST_F(CryptUtility, FailingServiceDuringAnOperation) {
    // Built before a failure is set, so that the failures strike the operations and not the setup.
    ZCryptUtility crypt;
    for (CryptCall call : {CryptCall::AcquireContext, CryptCall::CreateHash, CryptCall::HashData,
                           CryptCall::DeriveKey, CryptCall::Encrypt}) {
        win_test::failCryptCall(call, NTE_BAD_KEY);
        ZString out = L"stale";
        EXPECT_FALSE(crypt.encryptString(L"abc", out, L"secret"));
        EXPECT_TRUE(out.isEmpty()) << "no zero pairs that look like a text form";
    }
    for (CryptCall call : {CryptCall::AcquireContext, CryptCall::CreateHash, CryptCall::HashData,
                           CryptCall::DeriveKey, CryptCall::Decrypt}) {
        win_test::failCryptCall(call, NTE_BAD_KEY);
        ZString out = L"stale";
        EXPECT_FALSE(crypt.decryptString(L"683e767b133b", out, L"secret"));
        // Once decryption has begun, a failure empties the output, unlike a form refused for its
        // length.
        EXPECT_TRUE(out.isEmpty());
    }
    ZString out;
    // Each failure was used up by one call, and the same object works again without a reset.
    EXPECT_TRUE(crypt.decryptString(L"683e767b133b", out, L"secret"));
    EXPECT_EQ(out, L"abc");
}
