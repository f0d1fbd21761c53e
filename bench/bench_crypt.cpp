// Encrypting and decrypting a 1,000-character text beside Nettle's MD5 and ARCFOUR on the same
// bytes, the two in turns: what the library adds to the bare ciphers.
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

// Calls of each side per turn: a turn is long beside the reading of the clock around it.
constexpr int kCallsPerTurn = 1000;

// Nettle's MD5 and ARCFOUR on the bytes the library encrypts and decrypts, each with its own key
// derivation, as the library does.
class BareCiphers {
  public:
    BareCiphers() : m_password(2 * kPassword.size()), m_bytes(2 * plainText().size()) {
        for (std::size_t i = 0; i < kPassword.size(); ++i)
            m_password[2 * i] = static_cast<std::uint8_t>(kPassword[i]);
        for (std::size_t i = 0; i < plainText().size(); ++i)
            m_bytes[2 * i] = static_cast<std::uint8_t>(plainText()[i]);
    }

    void encryptAndDecrypt() {
        for (int pass = 0; pass < 2; ++pass) {
            md5_ctx md5;
            md5_init(&md5);
            md5_update(&md5, m_password.size(), m_password.data());
            std::uint8_t key[MD5_DIGEST_SIZE];
            md5_digest(&md5, sizeof key, key);
            arcfour_ctx rc4;
            arcfour_set_key(&rc4, sizeof key, key);
            arcfour_crypt(&rc4, m_bytes.size(), m_bytes.data(), m_bytes.data());
        }
        benchmark::DoNotOptimize(m_bytes.data());
    }

  private:
    std::vector<std::uint8_t> m_password, m_bytes;
};

void BM_EncryptDecrypt(benchmark::State& state) {
    ZCryptUtility crypt;
    ZString form, back;
    BareCiphers bare;
    measureInTurns(
        state,
        [&] {
            for (int call = 0; call < kCallsPerTurn; ++call) {
                crypt.encryptString(plainText(), form, kPassword);
                crypt.decryptString(form, back, kPassword);
                benchmark::DoNotOptimize(back.data());
            }
        },
        [&] {
            for (int call = 0; call < kCallsPerTurn; ++call) bare.encryptAndDecrypt();
        });
    if (back != plainText()) state.SkipWithError("round trip lost the text");
}
BENCHMARK(BM_EncryptDecrypt)->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
    return runWithRatios(argc, argv, {}, {},
                         {{"BM_EncryptDecrypt/manual_time", "Nettle's MD5 and ARCFOUR", 1.3}});
}
