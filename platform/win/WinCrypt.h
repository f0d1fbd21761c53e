#pragma once

#include "NkExport.h"

#include "WinTypes.h"

/// The CryptoAPI subset of this platform: the RSA-full provider type with MD5 hashes and RC4 keys
/// derived from them. Key containers live in the process. Failures set GetLastError; a failed
/// allocation gives NTE_NO_MEMORY.
using HCRYPTPROV = UINT_PTR;
using HCRYPTHASH = UINT_PTR;
using HCRYPTKEY = UINT_PTR;
using ALG_ID = UINT;

#define MS_DEF_PROV_W L"Microsoft Base Cryptographic Provider v1.0"

constexpr DWORD PROV_RSA_FULL = 1;
constexpr DWORD CRYPT_NEWKEYSET = 0x8;
constexpr DWORD CRYPT_EXPORTABLE = 0x1;
constexpr DWORD AT_KEYEXCHANGE = 1;
constexpr DWORD AT_SIGNATURE = 2;
constexpr ALG_ID CALG_MD5 = 0x8003;
constexpr ALG_ID CALG_RC4 = 0x6801;

constexpr DWORD ERROR_MORE_DATA = 234;
constexpr DWORD NTE_BAD_HASH = 0x80090002;
constexpr DWORD NTE_BAD_KEY = 0x80090003;
constexpr DWORD NTE_BAD_ALGID = 0x80090008;
constexpr DWORD NTE_BAD_FLAGS = 0x80090009;
constexpr DWORD NTE_BAD_HASH_STATE = 0x8009000C;
constexpr DWORD NTE_NO_MEMORY = 0x8009000E;
constexpr DWORD NTE_NO_KEY = 0x8009000D;
constexpr DWORD NTE_EXISTS = 0x8009000F;
constexpr DWORD NTE_BAD_PROV_TYPE = 0x80090014;
constexpr DWORD NTE_BAD_KEYSET = 0x80090016;
constexpr DWORD NTE_PROV_TYPE_NOT_DEF = 0x80090017;
constexpr DWORD NTE_KEYSET_NOT_DEF = 0x80090019;
constexpr DWORD NTE_PROVIDER_DLL_FAIL = 0x8009001D;

/// A null container is the default one, a null provider the default provider of the type. With
/// flags 0 the container must exist (NTE_BAD_KEYSET); CRYPT_NEWKEYSET creates it and fails with
/// NTE_EXISTS when it is there.
NK_EXPORT BOOL CryptAcquireContextW(HCRYPTPROV* provider, LPCWSTR container, LPCWSTR providerName,
                                    DWORD type, DWORD flags);
NK_EXPORT BOOL CryptReleaseContext(HCRYPTPROV provider, DWORD flags);
/// NTE_NO_KEY until the container holds that key pair.
NK_EXPORT BOOL CryptGetUserKey(HCRYPTPROV provider, DWORD keySpec, HCRYPTKEY* key);
/// AT_SIGNATURE or AT_KEYEXCHANGE: makes the container hold that key pair.
NK_EXPORT BOOL CryptGenKey(HCRYPTPROV provider, ALG_ID algorithm, DWORD flags, HCRYPTKEY* key);
NK_EXPORT BOOL CryptDestroyKey(HCRYPTKEY key);
NK_EXPORT BOOL CryptCreateHash(HCRYPTPROV provider, ALG_ID algorithm, HCRYPTKEY key, DWORD flags,
                               HCRYPTHASH* hash);
NK_EXPORT BOOL CryptHashData(HCRYPTHASH hash, const BYTE* data, DWORD length, DWORD flags);
NK_EXPORT BOOL CryptDestroyHash(HCRYPTHASH hash);
/// CALG_RC4 from an MD5 hash. The length in the upper 16 bits of flags must be 0 (the default)
/// or 128: the key is the 16-byte digest itself.
NK_EXPORT BOOL CryptDeriveKey(HCRYPTPROV provider, ALG_ID algorithm, HCRYPTHASH baseData,
                              DWORD flags, HCRYPTKEY* key);
/// In place, without a hash; RC4 keeps no padding, so the length stays. A final call starts the
/// key's stream anew for the next message.
NK_EXPORT BOOL CryptEncrypt(HCRYPTKEY key, HCRYPTHASH hash, BOOL final, DWORD flags, BYTE* data,
                            DWORD* length, DWORD bufferLength);
NK_EXPORT BOOL CryptDecrypt(HCRYPTKEY key, HCRYPTHASH hash, BOOL final, DWORD flags, BYTE* data,
                            DWORD* length);
