// Decrypts arbitrary text forms and round-trips arbitrary texts. Lines of the input: password,
// text form, plain text. Decrypting writes only within its buffers (the sanitizers watch), gives
// at most one character per four of the text form, and gives back any text that encrypting made,
// up to its first zero character.
#include <cstddef>
#include <cstdint>

#include "FuzzHost.h"
#include "Utf16.h"
#include "ZCryptUtility.h"

namespace {

constexpr ZString::size_type kMaxTextForm = 4000;
constexpr ZString::size_type kMaxPlainText = 1000;

void decryptAnything(const ZCryptUtility& crypt, const ZString& textForm, const ZString& password) {
    ZString out = L"untouched";
    bool decrypted = crypt.decryptString(textForm, out, password);
    if (textForm.size() > kMaxTextForm) fuzz_host::require(!decrypted && out == L"untouched");
    if (decrypted) fuzz_host::require(out.size() <= (textForm.size() + 3) / 4);
}

void roundTrip(const ZCryptUtility& crypt, const ZString& plain, const ZString& password) {
    ZString textForm = L"stale";
    if (!crypt.encryptString(plain, textForm, password)) {
        fuzz_host::require(textForm.isEmpty() &&
                           utf16::unitCount(plain.data(), plain.size()) > kMaxPlainText);
        return;
    }
    ZString back;
    fuzz_host::require(crypt.decryptString(textForm, back, password));
    fuzz_host::require(back == plain.substr(0, plain.find(L'\0')));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_host::start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<ZString> lines = fuzz_host::lines(data, size);
    ZString password = fuzz_host::lineAt(lines, 0);
    ZCryptUtility crypt;
    decryptAnything(crypt, fuzz_host::lineAt(lines, 1), password);
    roundTrip(crypt, fuzz_host::lineAt(lines, 2), password);
    return 0;
}
