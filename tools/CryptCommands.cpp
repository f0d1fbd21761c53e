// encrypt, decrypt: the encrypted text form of short settings, with a password that never
// appears on the command line or in any output.
#include <cstdio>

#include "Commands.h"
#include "HostError.h"
#include "SecretInput.h"
#include "ZCryptUtility.h"

namespace {

// Reads a password and a text, converts the text with ZCryptUtility and prints the result, in one
// direction or the other. Both run functions keep the same order: makeUndumpable before any secret
// is read, then the password, then standard input, then the check of that input, the conversion
// and the output. Input that fails its check ends in a HostError before any result is printed.
// What is read is held in Secret objects.
constexpr ZString::size_type kMaxPlainText = 1000;

constexpr FileUse kReadsStandardInput = file_use::readsStandardInput();

struct CryptOptions {
    // Empty when the option is not given, the case in which the password is asked for on the
    // terminal.
    std::string passwordFile;
};

// Four characters for each character of the plain text, each pair a byte as "%2x" writes it.
bool isTextForm(const ZString& text) {
    // A text of 3 characters has a form of 12, and the longest form has 4 * 1000 = 4000. An empty
    // form passes, as 0 is a multiple of 4.
    if (text.size() % 4 != 0 || text.size() > 4 * kMaxPlainText) return false;
    auto isHex = [](wchar_t c) { return (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f'); };
    // The length is even by now, so at + 1 stays inside the text. A blank is accepted only as the
    // first of a pair, since "%2x" pads on the left: 10 is written as " a", so "a " is refused.
    for (ZString::size_type at = 0; at < text.size(); at += 2)
        if ((text[at] != L' ' && !isHex(text[at])) || !isHex(text[at + 1])) return false;
    return true;
}

int runEncrypt(const CryptOptions& options) {
    secret_input::makeUndumpable();
    Secret password, plain;
    secret_input::readPassword(options.passwordFile, password);
    secret_input::readStandardInput("Text to encrypt", plain);
    if (plain.text().find(L'\0') != ZString::npos)
        throw HostError(kExitFailed,
                        "the text holds a NUL character, and decryption would give back only what "
                        "comes before it");
    // A text of exactly 1000 characters still passes, in step with the limit isTextForm sets for
    // the way back.
    if (plain.text().size() > kMaxPlainText)
        throw HostError(kExitFailed, "the text has " + std::to_string(plain.text().size()) +
                                         " characters, more than the 1000 that can be encrypted");
    ZString textForm;
    if (!ZCryptUtility().encryptString(plain.text(), textForm, password.text()))
        throw HostError(kExitFailed, "the text could not be encrypted");
    std::printf("%s\n", textForm.toUtf8().c_str());
    return kExitOk;
}

int runDecrypt(const CryptOptions& options) {
    secret_input::makeUndumpable();
    Secret password, textForm;
    secret_input::readPassword(options.passwordFile, password);
    secret_input::readStandardInput("Encrypted text", textForm);
    if (!isTextForm(textForm.text()))
        throw HostError(kExitFailed,
                        "standard input is not an encrypted text: that is up to 4000 characters, "
                        "four for each character, in pairs of lower-case hexadecimal digits "
                        "(a blank for a leading 0)");
    ZString decrypted;
    // The outcome is kept instead of tested at once, so that decrypted is wiped on failure too.
    bool decryptedOk = ZCryptUtility().decryptString(textForm.text(), decrypted, password.text());
    std::string plain = decrypted.toUtf8();
    secret_input::wipe(decrypted);
    if (!decryptedOk) throw HostError(kExitFailed, "the text could not be decrypted");
    // Written by length, so the output does not depend on a terminating NUL.
    std::fwrite(plain.data(), 1, plain.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
    secret_input::wipe(plain);
    return kExitOk;
}

// Parsing stores the file name in options after this function has returned, so the object must
// outlive the call; the shared pointer held by each run function sees to that.
void addPasswordFileOption(CLI::App& command, CryptOptions& options) {
    command
        .add_option("--password-file", options.passwordFile,
                    "Read the password from the first line of FILE; without it the password "
                    "is asked for on the terminal, without echo")
        ->option_text("FILE");
}

void addEncryptCommand(CLI::App& program, CommandSet& commands) {
    auto options = std::make_shared<CryptOptions>();
    CLI::App* encrypt = commands.add(
        program, kEncryptCommand.name, kEncryptCommand.description,
        [options](HostProcess&) { return runEncrypt(*options); }, kReadsStandardInput);
    addPasswordFileOption(*encrypt, *options);
}

void addDecryptCommand(CLI::App& program, CommandSet& commands) {
    auto options = std::make_shared<CryptOptions>();
    CLI::App* decrypt = commands.add(
        program, kDecryptCommand.name, kDecryptCommand.description,
        [options](HostProcess&) { return runDecrypt(*options); }, kReadsStandardInput);
    addPasswordFileOption(*decrypt, *options);
}

}  // namespace

const ProgramCommand kEncryptCommand = {
    "encrypt",
    "Encrypt the text on standard input (at most 1000 characters and no NUL, without its "
    "final line feed) and print its encrypted form. A wrong password is not detected when "
    "decrypting.",
    addEncryptCommand};

// Success as exit status says only that the conversion went through, not that the password was the
// right one.
const ProgramCommand kDecryptCommand = {
    "decrypt",
    "Decrypt the encrypted form on standard input and print the text. A wrong password "
    "gives another text, without an error.",
    addDecryptCommand};
