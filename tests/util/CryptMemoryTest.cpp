// Encryption under a failing allocator, and what the blocks it frees still hold.
#include <gtest/gtest.h>
#include <string.h>

#include <string>
#include <vector>

#include "ReferenceCrypto.h"
#include "WatchedAllocations.h"
#include "WinApi.h"
#include "WinCrypt.h"
#include "WinTestHooks.h"
#include "ZCryptUtility.h"

namespace watch = watched_allocations;

namespace {

class CryptMemory : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!watch::inPlace()) GTEST_SKIP() << "another allocator is in place (a memory checker)";
        win_test::resetCrypt();
    }
    void TearDown() override {
        watch::reset();
        EXPECT_EQ(win_test::openCryptHandles(), 0u) << "every handle is released";
        win_test::resetCrypt();
    }

    // Runs operation with its k-th allocation failing, for k = 1, 2, ... until it runs clean;
    // check sees whether an allocation failed. Returns how many allocations it needed.
    template <class Operation, class Check>
    static unsigned failEachAllocation(Operation operation, Check check) {
        for (unsigned k = 1; k < 10000; ++k) {
            watch::failAllocation(k);
            bool result = false;
            try {
                result = operation();
            } catch (...) {
                ADD_FAILURE() << "an exception escaped at allocation " << k;
            }
            bool failed = watch::allocationFailed();
            watch::failAllocation(0);
            check(failed, result, k);
            if (!failed) return k - 1;
        }
        ADD_FAILURE() << "never ran clean";
        return 0;
    }
};

ZString secretText(int length = 300) {
    ZString text;
    for (int i = 0; i < length; ++i) text.push_back(static_cast<wchar_t>(L'A' + i % 26));
    return text;
}

std::vector<std::uint8_t> bytesOf(const std::wstring& text, std::size_t units) {
    std::wstring prefix = text.substr(0, units);
    const auto* wide = reinterpret_cast<const std::uint8_t*>(prefix.data());
    return std::vector<std::uint8_t>(wide, wide + prefix.size() * sizeof(wchar_t));
}

// The stack below the caller's frame, where the frames of the calls it made just before lay, is
// reached through a frame of this size.
constexpr std::size_t kStackDepth = 64 * 1024;

__attribute__((noinline)) void clearStackBelow() {
    unsigned char below[kStackDepth];
    explicit_bzero(below, sizeof below);
}

// Whether the stack below the caller's frame holds a secret: read through a frame that is not
// written first.
__attribute__((noinline)) bool stackBelowHolds(
    const std::vector<std::vector<std::uint8_t>>& secrets) {
    volatile unsigned char below[kStackDepth];
    std::vector<unsigned char> copy(kStackDepth);
    for (std::size_t i = 0; i < kStackDepth; ++i) copy[i] = below[i];
    for (const auto& secret : secrets)
        if (memmem(copy.data(), copy.size(), secret.data(), secret.size())) return true;
    return false;
}

}  // namespace

TEST_F(CryptMemory, AFailedAllocationGivesFalseAndNoException) {
    ZCryptUtility crypt;
    const ZString plain = secretText(), password = L"password";
    ZString form;
    ASSERT_TRUE(crypt.encryptString(plain, form, password));

    ZString out;
    unsigned encryptAllocations =
        failEachAllocation([&] { return crypt.encryptString(plain, out, password); },
                           [&](bool failed, bool result, unsigned k) {
                               if (failed) {
                                   EXPECT_FALSE(result) << k;
                                   EXPECT_TRUE(out.isEmpty()) << k;
                               } else {
                                   EXPECT_TRUE(result && out == form) << "clean after " << k;
                               }
                           });
    unsigned decryptAllocations =
        failEachAllocation([&] { return crypt.decryptString(form, out, password); },
                           [&](bool failed, bool result, unsigned k) {
                               if (failed) {
                                   EXPECT_FALSE(result) << k;
                                   EXPECT_TRUE(out.isEmpty()) << k;
                               } else {
                                   EXPECT_TRUE(result && out == plain) << "clean after " << k;
                               }
                           });
    EXPECT_GT(encryptAllocations, 0u);
    EXPECT_GT(decryptAllocations, 0u);
}

TEST_F(CryptMemory, NoFreedBufferHoldsPlainTextOrKey) {
    ZCryptUtility crypt;
    const ZString plain = secretText(), password = L"a password long enough to be found";
    // A shorter text than the result, in a buffer the result does not fit.
    const ZString earlier = L"an earlier plain text the caller held";
    const std::wstring plainUnits(plain), passwordUnits(password), earlierUnits(earlier);
    const std::vector<std::vector<std::uint8_t>> patterns = {
        reference::utf16le(plainUnits.substr(0, 16)),
        bytesOf(plainUnits, 16),
        reference::utf16le(passwordUnits.substr(0, 16)),
        bytesOf(passwordUnits, 16),
        bytesOf(earlierUnits, 16),
        // past its first character, which emptying the text overwrites with the terminator
        bytesOf(earlierUnits.substr(8), 16),
        [&] {
            auto key = reference::md5(reference::utf16le(passwordUnits));
            return std::vector<std::uint8_t>(key.begin(), key.end());
        }(),
    };
    std::vector<watch::Secret> secrets;
    for (const auto& pattern : patterns) secrets.push_back({pattern.data(), pattern.size()});

    ZString form, back = earlier;
    watch::watchFreedBlocks(secrets.data(), secrets.size());
    bool encrypted = crypt.encryptString(plain, form, password);
    bool decrypted = crypt.decryptString(form, back, password);
    watch::watchFreedBlocks(nullptr, 0);

    ASSERT_TRUE(encrypted && decrypted);
    EXPECT_EQ(back, plain);
    EXPECT_FALSE(watch::secretFreed()) << "a freed buffer still held a secret";
}

TEST_F(CryptMemory, NoStackBelowTheCallsHoldsPlainTextOrKey) {
    ZCryptUtility crypt;
    // The longest text, whose bytes fill the whole room for them.
    const ZString plain = secretText(1000), password = L"a password long enough to be found";
    const std::wstring plainUnits(plain), passwordUnits(password);
    auto key = reference::md5(reference::utf16le(passwordUnits));
    const std::vector<std::vector<std::uint8_t>> secrets = {
        reference::utf16le(plainUnits.substr(20, 16)),
        reference::utf16le(passwordUnits.substr(8, 16)),
        std::vector<std::uint8_t>(key.begin(), key.end()),
    };
    // A first round binds the calls that the loader binds lazily, which saves the vector
    // registers on the stack; working the secrets out left them there.
    ZString form, back;
    ASSERT_TRUE(crypt.encryptString(L"first", form, L"round"));
    ASSERT_TRUE(crypt.decryptString(form, back, L"round"));
    clearStackBelow();
    ASSERT_FALSE(stackBelowHolds(secrets));
    ASSERT_TRUE(crypt.encryptString(plain, form, password));
    EXPECT_FALSE(stackBelowHolds(secrets)) << "encryptString left a secret on the stack";
    ASSERT_TRUE(crypt.decryptString(form, back, password));
    EXPECT_FALSE(stackBelowHolds(secrets)) << "decryptString left a secret on the stack";
    EXPECT_EQ(back, plain);
}

TEST_F(CryptMemory, CryptoCallsReportAFailedAllocation) {
    ZCryptUtility setup;
    failEachAllocation(
        [] {
            HCRYPTPROV context = 0;
            HCRYPTHASH hash = 0;
            HCRYPTKEY key = 0;
            bool made = CryptAcquireContextW(&context, nullptr, nullptr, PROV_RSA_FULL, 0) &&
                        CryptCreateHash(context, CALG_MD5, 0, 0, &hash) &&
                        CryptDeriveKey(context, CALG_RC4, hash, 0, &key);
            DWORD error = made ? 0 : GetLastError();
            if (key) CryptDestroyKey(key);
            if (hash) CryptDestroyHash(hash);
            if (context) CryptReleaseContext(context, 0);
            EXPECT_TRUE(made || error == NTE_NO_MEMORY) << error;
            return made;
        },
        [](bool failed, bool result, unsigned k) { EXPECT_EQ(result, !failed) << k; });
}
