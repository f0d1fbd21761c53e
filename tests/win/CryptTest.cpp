// The CryptoAPI calls: the default container, the MD5-derived RC4 round trip and the failure hook.
#include <gtest/gtest.h>

#include "WinApi.h"
#include "WinCrypt.h"
#include "WinTestHooks.h"

namespace {

class CryptoApi : public ::testing::Test {
  protected:
    void SetUp() override { win_test::resetCrypt(); }
    void TearDown() override {
        EXPECT_EQ(win_test::openCryptHandles(), 0u);
        win_test::resetCrypt();
    }
};

}  // namespace

TEST_F(CryptoApi, DefaultContainerAnswersAsWindowsDoes) {
    HCRYPTPROV context = 0;
    EXPECT_FALSE(CryptAcquireContextW(&context, nullptr, MS_DEF_PROV_W, PROV_RSA_FULL, 0));
    EXPECT_EQ(GetLastError(), NTE_BAD_KEYSET);
    ASSERT_TRUE(
        CryptAcquireContextW(&context, nullptr, MS_DEF_PROV_W, PROV_RSA_FULL, CRYPT_NEWKEYSET));
    HCRYPTPROV second = 0;
    EXPECT_FALSE(CryptAcquireContextW(&second, nullptr, nullptr, PROV_RSA_FULL, CRYPT_NEWKEYSET));
    EXPECT_EQ(GetLastError(), NTE_EXISTS);
    ASSERT_TRUE(CryptAcquireContextW(&second, nullptr, nullptr, PROV_RSA_FULL, 0));
    EXPECT_FALSE(CryptAcquireContextW(&second, nullptr, L"Some Other Provider", PROV_RSA_FULL, 0));
    EXPECT_FALSE(CryptAcquireContextW(&second, nullptr, nullptr, 24, 0));

    HCRYPTKEY key = 0;
    EXPECT_FALSE(CryptGetUserKey(context, AT_SIGNATURE, &key));
    EXPECT_EQ(GetLastError(), NTE_NO_KEY);
    ASSERT_TRUE(CryptGenKey(context, AT_SIGNATURE, 0, &key));
    CryptDestroyKey(key);
    ASSERT_TRUE(CryptGetUserKey(second, AT_SIGNATURE, &key)) << "the pair lives in the container";
    CryptDestroyKey(key);
    EXPECT_FALSE(CryptGetUserKey(second, AT_KEYEXCHANGE, &key));
    EXPECT_EQ(GetLastError(), NTE_NO_KEY);
    CryptReleaseContext(second, 0);
    CryptReleaseContext(context, 0);
}

TEST_F(CryptoApi, Md5DerivedRc4RoundTripAndTheFailureHook) {
    HCRYPTPROV context = 0;
    CryptAcquireContextW(&context, nullptr, nullptr, PROV_RSA_FULL, CRYPT_NEWKEYSET);
    HCRYPTHASH hash = 0;
    ASSERT_TRUE(CryptCreateHash(context, CALG_MD5, 0, 0, &hash));
    const BYTE password[] = {'k', 0, 'e', 0, 'y', 0};
    ASSERT_TRUE(CryptHashData(hash, password, sizeof password, 0));
    HCRYPTKEY key = 0;
    EXPECT_FALSE(CryptDeriveKey(context, CALG_RC4, hash, CRYPT_EXPORTABLE | (40u << 16), &key));
    ASSERT_TRUE(CryptDeriveKey(context, CALG_RC4, hash, CRYPT_EXPORTABLE, &key));
    EXPECT_FALSE(CryptHashData(hash, password, sizeof password, 0)) << "the digest is final";

    BYTE data[] = {1, 2, 3, 0, 0, 4};
    DWORD length = sizeof data;
    ASSERT_TRUE(CryptEncrypt(key, 0, TRUE, 0, data, &length, sizeof data));
    EXPECT_NE(data[0], 1);
    ASSERT_TRUE(CryptDecrypt(key, 0, TRUE, 0, data, &length))
        << "each final call starts the stream anew";
    EXPECT_EQ(std::vector<BYTE>(data, data + 6), (std::vector<BYTE>{1, 2, 3, 0, 0, 4}));
    EXPECT_FALSE(CryptEncrypt(key, 0, TRUE, 0, data, &length, 2));
    EXPECT_EQ(GetLastError(), ERROR_MORE_DATA);

    win_test::failCryptCall(win_test::CryptCall::Decrypt, NTE_BAD_KEY, 2);
    EXPECT_TRUE(CryptDecrypt(key, 0, TRUE, 0, data, &length));
    EXPECT_FALSE(CryptDecrypt(key, 0, TRUE, 0, data, &length));
    EXPECT_EQ(GetLastError(), NTE_BAD_KEY);
    EXPECT_TRUE(CryptDecrypt(key, 0, TRUE, 0, data, &length));

    CryptDestroyKey(key);
    CryptDestroyHash(hash);
    CryptReleaseContext(context, 0);
}
