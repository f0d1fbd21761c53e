// The CryptoAPI calls the library makes: key containers, MD5 hashes and RC4 session keys through
// Nettle, with failures that tests arm.
#include <dlfcn.h>
#include <nettle/arcfour.h>
#include <nettle/md5.h>
#include <string.h>

#include <map>
#include <string>
#include <vector>

#include "LibraryFunction.h"
#include "NeverDestroyed.h"
#include "WinApi.h"
#include "WinCrypt.h"
#include "WinTestHooks.h"

using win_test::CryptCall;

namespace {

struct Container {
    bool signature = false;
    bool exchange = false;
};

enum class Kind { Context, Hash, Key };

struct Object {
    Object(Kind madeKind, const std::wstring& madeContainer)
        : kind(madeKind), container(madeContainer) {}
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    Kind kind;
    std::wstring container;  // of a context, and of a key pair
    md5_ctx md5{};
    bool hashFinished = false;
    DWORD keySpec = 0;  // of a key pair; 0 for a session key
    std::uint8_t rc4Key[MD5_DIGEST_SIZE]{};
    arcfour_ctx rc4{};
    bool streamUsed = false;  // a final block ended the stream: the next message starts it anew

    ~Object() {
        // Key material does not outlive its handle.
        explicit_bzero(rc4Key, sizeof rc4Key);
        explicit_bzero(&rc4, sizeof rc4);
        explicit_bzero(&md5, sizeof md5);
    }
};

struct Failure {
    CryptCall call;
    DWORD error;
    unsigned countdown;
};

struct Crypt {
    std::map<std::wstring, Container> containers;
    std::map<UINT_PTR, Object> objects;  // each in its map node: one allocation
    UINT_PTR lastHandle = 0;
    std::vector<Failure> failures;
};

Crypt& crypt() {
    static NeverDestroyed<Crypt> instance;
    return instance.get();
}

// Nettle's MD5 and ARCFOUR, loaded with the first context that is acquired: a process that
// encrypts nothing never loads the library.
struct Nettle {
    decltype(&nettle_md5_init) md5Init = nullptr;
    decltype(&nettle_md5_update) md5Update = nullptr;
    decltype(&nettle_md5_digest) md5Digest = nullptr;
    decltype(&nettle_arcfour_set_key) arcfourSetKey = nullptr;
    decltype(&nettle_arcfour_crypt) arcfourCrypt = nullptr;

    bool loaded() const {
        return md5Init && md5Update && md5Digest && arcfourSetKey && arcfourCrypt;
    }
};

const Nettle& nettle() {
    static const Nettle functions = [] {
        Nettle made;
        if (void* library = dlopen(NK_NETTLE_SONAME, RTLD_NOW | RTLD_LOCAL)) {
            bindLibraryFunction(library, "nettle_md5_init", made.md5Init);
            bindLibraryFunction(library, "nettle_md5_update", made.md5Update);
            bindLibraryFunction(library, "nettle_md5_digest", made.md5Digest);
            bindLibraryFunction(library, "nettle_arcfour_set_key", made.arcfourSetKey);
            bindLibraryFunction(library, "nettle_arcfour_crypt", made.arcfourCrypt);
        }
        return made;
    }();
    return functions;
}

BOOL fail(DWORD error) {
    SetLastError(error);
    return FALSE;
}

// True when the test hook makes this call fail now.
bool injectedFailure(CryptCall call) {
    auto& failures = crypt().failures;
    for (auto it = failures.begin(); it != failures.end(); ++it) {
        if (it->call != call || --it->countdown > 0) continue;
        SetLastError(it->error);
        failures.erase(it);
        return true;
    }
    return false;
}

// The API reports a failed allocation as NTE_NO_MEMORY; it throws nothing.
template <class Call>
BOOL reportingNoMemory(Call call) noexcept {
    try {
        return call();
    } catch (const std::bad_alloc&) {
        return fail(NTE_NO_MEMORY);
    }
}

// A new object; its handle goes to handle once it is made.
Object& add(Kind kind, const std::wstring& container, UINT_PTR* handle) {
    UINT_PTR made = ++crypt().lastHandle;
    Object& object = crypt().objects.try_emplace(made, kind, container).first->second;
    *handle = made;
    return object;
}

Object* find(UINT_PTR handle, Kind kind) {
    auto found = crypt().objects.find(handle);
    return found != crypt().objects.end() && found->second.kind == kind ? &found->second : nullptr;
}

BOOL destroy(UINT_PTR handle, Kind kind, DWORD badHandleError) {
    if (!find(handle, kind)) return fail(badHandleError);
    crypt().objects.erase(handle);
    return TRUE;
}

BOOL keyPairHandle(const std::wstring& container, DWORD keySpec, HCRYPTKEY* key) {
    add(Kind::Key, container, key).keySpec = keySpec;
    return TRUE;
}

BOOL runRc4(HCRYPTKEY key, HCRYPTHASH hash, BOOL final, DWORD flags, BYTE* data, DWORD* length) {
    Object* object = find(key, Kind::Key);
    if (!object || object->keySpec != 0) return fail(NTE_BAD_KEY);
    if (hash != 0) return fail(NTE_BAD_HASH);
    if (flags != 0) return fail(NTE_BAD_FLAGS);
    if (!length || (*length > 0 && !data)) return fail(ERROR_INVALID_PARAMETER);
    if (object->streamUsed)
        nettle().arcfourSetKey(&object->rc4, sizeof object->rc4Key, object->rc4Key);
    nettle().arcfourCrypt(&object->rc4, *length, data, data);
    object->streamUsed = final;
    return TRUE;
}

}  // namespace

void SecureZeroMemory(LPVOID destination, std::size_t length) {
    if (length > 0) explicit_bzero(destination, length);
}

static BOOL acquireContext(HCRYPTPROV* provider, LPCWSTR container, LPCWSTR providerName,
                           DWORD type, DWORD flags) {
    if (!provider) return fail(ERROR_INVALID_PARAMETER);
    if (injectedFailure(CryptCall::AcquireContext)) return FALSE;
    if (type != PROV_RSA_FULL) return fail(NTE_PROV_TYPE_NOT_DEF);
    if (!nettle().loaded()) return fail(NTE_PROVIDER_DLL_FAIL);
    if (providerName && std::wstring(providerName) != MS_DEF_PROV_W)
        return fail(NTE_KEYSET_NOT_DEF);
    if (flags & ~CRYPT_NEWKEYSET) return fail(NTE_BAD_FLAGS);
    std::wstring name = container ? container : L"";
    bool exists = crypt().containers.count(name) > 0;
    if (flags & CRYPT_NEWKEYSET) {
        if (exists) return fail(NTE_EXISTS);
        crypt().containers[name];
    } else if (!exists) {
        return fail(NTE_BAD_KEYSET);
    }
    add(Kind::Context, name, provider);
    return TRUE;
}

BOOL CryptReleaseContext(HCRYPTPROV provider, DWORD flags) {
    if (flags != 0) return fail(NTE_BAD_FLAGS);
    return destroy(provider, Kind::Context, ERROR_INVALID_HANDLE);
}

static BOOL getUserKey(HCRYPTPROV provider, DWORD keySpec, HCRYPTKEY* key) {
    Object* context = find(provider, Kind::Context);
    if (!context || !key) return fail(ERROR_INVALID_PARAMETER);
    if (injectedFailure(CryptCall::GetUserKey)) return FALSE;
    const Container& container = crypt().containers[context->container];
    bool present = keySpec == AT_SIGNATURE ? container.signature
                                           : keySpec == AT_KEYEXCHANGE && container.exchange;
    if (!present) return fail(NTE_NO_KEY);
    return keyPairHandle(context->container, keySpec, key);
}

static BOOL genKey(HCRYPTPROV provider, ALG_ID algorithm, DWORD flags, HCRYPTKEY* key) {
    Object* context = find(provider, Kind::Context);
    if (!context || !key) return fail(ERROR_INVALID_PARAMETER);
    if (injectedFailure(CryptCall::GenKey)) return FALSE;
    if (algorithm != AT_SIGNATURE && algorithm != AT_KEYEXCHANGE) return fail(NTE_BAD_ALGID);
    if (flags & ~CRYPT_EXPORTABLE) return fail(NTE_BAD_FLAGS);
    Container& container = crypt().containers[context->container];
    (algorithm == AT_SIGNATURE ? container.signature : container.exchange) = true;
    return keyPairHandle(context->container, algorithm, key);
}

BOOL CryptDestroyKey(HCRYPTKEY key) {
    return destroy(key, Kind::Key, NTE_BAD_KEY);
}

static BOOL createHash(HCRYPTPROV provider, ALG_ID algorithm, HCRYPTKEY key, DWORD flags,
                       HCRYPTHASH* hash) {
    if (!find(provider, Kind::Context) || !hash) return fail(ERROR_INVALID_PARAMETER);
    if (injectedFailure(CryptCall::CreateHash)) return FALSE;
    if (algorithm != CALG_MD5) return fail(NTE_BAD_ALGID);
    if (key != 0) return fail(NTE_BAD_KEY);
    if (flags != 0) return fail(NTE_BAD_FLAGS);
    nettle().md5Init(&add(Kind::Hash, std::wstring(), hash).md5);
    return TRUE;
}

BOOL CryptHashData(HCRYPTHASH hash, const BYTE* data, DWORD length, DWORD flags) {
    Object* object = find(hash, Kind::Hash);
    if (!object) return fail(NTE_BAD_HASH);
    if (injectedFailure(CryptCall::HashData)) return FALSE;
    if (flags != 0) return fail(NTE_BAD_FLAGS);
    if (object->hashFinished) return fail(NTE_BAD_HASH_STATE);
    if (length > 0 && !data) return fail(ERROR_INVALID_PARAMETER);
    nettle().md5Update(&object->md5, length, data);
    return TRUE;
}

BOOL CryptDestroyHash(HCRYPTHASH hash) {
    return destroy(hash, Kind::Hash, NTE_BAD_HASH);
}

static BOOL deriveKey(HCRYPTPROV provider, ALG_ID algorithm, HCRYPTHASH baseData, DWORD flags,
                      HCRYPTKEY* key) {
    Object* hash = find(baseData, Kind::Hash);
    if (!find(provider, Kind::Context) || !key) return fail(ERROR_INVALID_PARAMETER);
    if (!hash) return fail(NTE_BAD_HASH);
    if (injectedFailure(CryptCall::DeriveKey)) return FALSE;
    if (algorithm != CALG_RC4) return fail(NTE_BAD_ALGID);
    DWORD bits = flags >> 16;
    if ((flags & 0xFFFF & ~CRYPT_EXPORTABLE) || (bits != 0 && bits != 128))
        return fail(NTE_BAD_FLAGS);
    Object& object = add(Kind::Key, std::wstring(), key);
    // The digest is final once a key is derived from it; the hash takes no more data.
    md5_ctx digest = hash->md5;
    nettle().md5Digest(&digest, sizeof object.rc4Key, object.rc4Key);
    explicit_bzero(&digest, sizeof digest);
    nettle().arcfourSetKey(&object.rc4, sizeof object.rc4Key, object.rc4Key);
    hash->hashFinished = true;
    return TRUE;
}

BOOL CryptEncrypt(HCRYPTKEY key, HCRYPTHASH hash, BOOL final, DWORD flags, BYTE* data,
                  DWORD* length, DWORD bufferLength) {
    if (injectedFailure(CryptCall::Encrypt)) return FALSE;
    if (length && data && *length > bufferLength) return fail(ERROR_MORE_DATA);
    return runRc4(key, hash, final, flags, data, length);
}

BOOL CryptDecrypt(HCRYPTKEY key, HCRYPTHASH hash, BOOL final, DWORD flags, BYTE* data,
                  DWORD* length) {
    if (injectedFailure(CryptCall::Decrypt)) return FALSE;
    return runRc4(key, hash, final, flags, data, length);
}

// The calls that allocate.
BOOL CryptAcquireContextW(HCRYPTPROV* provider, LPCWSTR container, LPCWSTR providerName, DWORD type,
                          DWORD flags) {
    return reportingNoMemory(
        [&] { return acquireContext(provider, container, providerName, type, flags); });
}

BOOL CryptGetUserKey(HCRYPTPROV provider, DWORD keySpec, HCRYPTKEY* key) {
    return reportingNoMemory([&] { return getUserKey(provider, keySpec, key); });
}

BOOL CryptGenKey(HCRYPTPROV provider, ALG_ID algorithm, DWORD flags, HCRYPTKEY* key) {
    return reportingNoMemory([&] { return genKey(provider, algorithm, flags, key); });
}

BOOL CryptCreateHash(HCRYPTPROV provider, ALG_ID algorithm, HCRYPTKEY key, DWORD flags,
                     HCRYPTHASH* hash) {
    return reportingNoMemory([&] { return createHash(provider, algorithm, key, flags, hash); });
}

BOOL CryptDeriveKey(HCRYPTPROV provider, ALG_ID algorithm, HCRYPTHASH baseData, DWORD flags,
                    HCRYPTKEY* key) {
    return reportingNoMemory([&] { return deriveKey(provider, algorithm, baseData, flags, key); });
}

namespace win_test {

void failCryptCall(CryptCall call, DWORD error, unsigned occurrence) {
    crypt().failures.push_back({call, error, occurrence == 0 ? 1 : occurrence});
}

void resetCrypt() {
    crypt().failures.clear();
    crypt().containers.clear();
}

unsigned openCryptHandles() {
    return static_cast<unsigned>(crypt().objects.size());
}

}  // namespace win_test
