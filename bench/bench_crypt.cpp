// Encrypting and decrypting a 1,000-character text beside Nettle's MD5 and ARCFOUR on the same
// bytes: what the library adds to the bare ciphers.
#include <nettle/arcfour.h>
#include <nettle/md5.h>

#include <vector>

#include "BenchRatios.h"
#include "ZCryptUtility.h"

namespace {

const ZString& plainText() {
    static const ZString text = [] {
        ZString made;
        for (int i = 0; i < 1000; ++i) made.push_back(static_cast<wchar_t>(L'A' + i % 50));
        return made;
    }();
    return text;
}

const ZString kPassword(L"station password");

void BM_NettleMd5Arcfour(benchmark::State& state) {
    std::vector<std::uint8_t> password(2 * kPassword.size()), bytes(2 * plainText().size());
    for (std::size_t i = 0; i < plainText().size(); ++i)
        bytes[2 * i] = static_cast<std::uint8_t>(plainText()[i]);
    for (auto _ : state) {
        // Encrypt and decrypt, each with its own key derivation, as the library does.
        for (int pass = 0; pass < 2; ++pass) {
            md5_ctx md5;
            md5_init(&md5);
            md5_update(&md5, password.size(), password.data());
            std::uint8_t key[MD5_DIGEST_SIZE];
            md5_digest(&md5, sizeof key, key);
            arcfour_ctx rc4;
            arcfour_set_key(&rc4, sizeof key, key);
            arcfour_crypt(&rc4, bytes.size(), bytes.data(), bytes.data());
        }
        benchmark::DoNotOptimize(bytes.data());
    }
}
BENCHMARK(BM_NettleMd5Arcfour);

void BM_EncryptDecrypt(benchmark::State& state) {
    ZCryptUtility crypt;
    ZString form, back;
    for (auto _ : state) {
        crypt.encryptString(plainText(), form, kPassword);
        crypt.decryptString(form, back, kPassword);
        benchmark::DoNotOptimize(back.data());
    }
    if (back != plainText()) state.SkipWithError("round trip lost the text");
}
BENCHMARK(BM_EncryptDecrypt);

}  // namespace

int main(int argc, char** argv) {
    return runWithRatios(argc, argv, {{"BM_EncryptDecrypt", "BM_NettleMd5Arcfour", 1.3}});
}
