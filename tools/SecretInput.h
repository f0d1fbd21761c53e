#pragma once

#include <string>

#include "ZString.h"

/// A password or a plain text: its bytes are wiped when it is no longer needed.
class Secret {
  public:
    Secret() = default;
    Secret(const Secret&) = delete;
    Secret& operator=(const Secret&) = delete;
    ~Secret();

    const ZString& text() const { return m_text; }
    /// Takes the UTF-8 bytes, wiping them; false (and nothing kept) when they are not UTF-8.
    bool assignUtf8(std::string& utf8);

  private:
    ZString m_text;
};

namespace secret_input {

/// Zeroes the whole capacity, then empties it.
void wipe(std::string& bytes);
void wipe(ZString& text);

/// From now on the process leaves no core dump, and no other process of the user may read its
/// memory. Throws HostError when it cannot be made so.
void makeUndumpable();

/// The password: from passwordFile when one is named (its first line), else from a prompt on the
/// terminal without echo. Throws HostError when neither can be had; never shows the password.
void readPassword(const std::string& passwordFile, Secret& password);
/// Standard input up to its end, without one final line feed; with a prompt when it is a
/// terminal. Throws HostError when it is not UTF-8.
void readStandardInput(const char* prompt, Secret& text);

}  // namespace secret_input
