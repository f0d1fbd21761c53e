#pragma once

#include "NkExport.h"

#include "WinTypes.h"

/// Test hooks of this platform.
namespace win_test {

/// While set, AfxInitExtensionModule fails.
NK_EXPORT void failInitExtensionModule(bool fail);

/// The n-th InsertMenuW from now (1: the next one) fails, once, leaving the menu as it was; 0
/// disarms it. AppendMenuW inserts through InsertMenuW and counts as one.
NK_EXPORT void failInsertMenu(unsigned n);

}  // namespace win_test

namespace win_test {

enum class CryptCall {
    AcquireContext,
    GetUserKey,
    GenKey,
    CreateHash,
    HashData,
    DeriveKey,
    Encrypt,
    Decrypt,
};

/// The occurrence-th call of that function from now (1: the next one) fails with error, once.
NK_EXPORT void failCryptCall(CryptCall call, DWORD error, unsigned occurrence = 1);
/// No more failures; every key container is gone.
NK_EXPORT void resetCrypt();
/// Contexts, hashes and keys not yet released or destroyed.
NK_EXPORT unsigned openCryptHandles();

}  // namespace win_test
