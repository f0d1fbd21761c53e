// Loading libraries as modules: reference counts, entry points, exports and the string resources
// of each.
#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "NeverDestroyed.h"
#include "NkStringTable.h"
#include "NoCase.h"
#include "WinApi.h"
#include "WinModel.h"

namespace {

using DllMainFunction = BOOL (*)(HINSTANCE, DWORD, LPVOID);

struct Module {
    void* library = nullptr;
    int references = 0;
    std::wstring fileName;
    const NkStringResource* strings = nullptr;
    unsigned stringCount = 0;
};

struct Modules {
    std::map<HINSTANCE, std::unique_ptr<Module>> loaded;
    Module program;
};

Modules& modules() {
    static NeverDestroyed<Modules> instance;
    return instance.get();
}

HINSTANCE handleOf(Module* module) {
    return reinterpret_cast<HINSTANCE>(module);
}

// The shared library that a Windows-style name stands for.
std::string sharedLibraryPath(std::wstring name) {
    std::replace(name.begin(), name.end(), L'\\', L'/');
    std::size_t slash = name.rfind(L'/');
    std::wstring directory =
        slash == std::wstring::npos ? std::wstring() : name.substr(0, slash + 1);
    std::wstring file = name.substr(directory.size());
    if (file.find(L'.') == std::wstring::npos) file += L".dll";
    if (endsWithNoCase(file, L".dll")) file = L"lib" + file.substr(0, file.size() - 4) + L".so";
    if (!directory.empty()) return win_model::fileName(directory + file);
    std::string beside = win_model::platformDirectory() + "/" + win_model::fileName(file);
    return win_model::isFile(beside) ? beside : win_model::fileName(file);
}

// A symbol of the library itself, not one of a library it depends on.
void* ownSymbol(void* library, const char* name) {
    void* symbol = dlsym(library, name);
    if (!symbol) return nullptr;
    link_map* map = nullptr;
    Dl_info info{};
    if (dlinfo(library, RTLD_DI_LINKMAP, &map) != 0 || !dladdr(symbol, &info)) return nullptr;
    return info.dli_fname && map && std::strcmp(info.dli_fname, map->l_name) == 0 ? symbol
                                                                                  : nullptr;
}

HINSTANCE programHandle() {
    return handleOf(&modules().program);
}

Module* find(HINSTANCE instance) {
    if (!instance || instance == programHandle()) return &modules().program;
    auto found = modules().loaded.find(instance);
    return found == modules().loaded.end() ? nullptr : found->second.get();
}

Module* findByLibrary(void* library) {
    for (auto& [handle, module] : modules().loaded)
        if (module->library == library) return module.get();
    return nullptr;
}

}  // namespace

std::string win_model::platformDirectory() {
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&LoadLibraryW), &info) || !info.dli_fname)
        return std::string();
    std::string path = info.dli_fname;
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

bool win_model::isFile(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

HINSTANCE LoadLibraryW(LPCWSTR fileName) {
    if (!fileName || !*fileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::string path = sharedLibraryPath(fileName);
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    if (Module* known = findByLibrary(library)) {
        dlclose(library);  // the module keeps one reference of its own
        ++known->references;
        return handleOf(known);
    }
    auto module = std::make_unique<Module>();
    module->library = library;
    module->references = 1;
    module->fileName = fileName;
    module->strings =
        static_cast<const NkStringResource*>(ownSymbol(library, NK_STRING_TABLE_SYMBOL));
    auto* count = static_cast<const unsigned*>(ownSymbol(library, NK_STRING_TABLE_SIZE_SYMBOL));
    module->stringCount = module->strings && count ? *count : 0;
    HINSTANCE handle = handleOf(module.get());
    modules().loaded.emplace(handle, std::move(module));
    auto entry = reinterpret_cast<DllMainFunction>(ownSymbol(library, "DllMain"));
    if (entry && !entry(handle, DLL_PROCESS_ATTACH, nullptr)) {
        modules().loaded.erase(handle);
        dlclose(library);
        SetLastError(ERROR_DLL_INIT_FAILED);
        return nullptr;
    }
    return handle;
}

BOOL FreeLibrary(HINSTANCE instance) {
    if (!instance) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    auto found = modules().loaded.find(instance);
    if (found == modules().loaded.end())
        win_model::misuse("FreeLibrary: the handle is not a loaded library");
    if (--found->second->references > 0) return TRUE;
    void* library = found->second->library;
    auto entry = reinterpret_cast<DllMainFunction>(ownSymbol(library, "DllMain"));
    if (entry) entry(instance, DLL_PROCESS_DETACH, nullptr);
    modules().loaded.erase(found);
    dlclose(library);
    return TRUE;
}

void* GetProcAddress(HINSTANCE instance, LPCSTR name) {
    Module* module = find(instance);
    if (!module || !module->library || !name) return nullptr;
    return ownSymbol(module->library, name);
}

HINSTANCE GetModuleHandleW(LPCWSTR moduleName) {
    if (!moduleName) return programHandle();
    std::string path = sharedLibraryPath(moduleName);
    for (auto& [handle, module] : modules().loaded)
        if (sharedLibraryPath(module->fileName) == path) return handle;
    return nullptr;
}

namespace {

// Strings live in blocks of 16 ids; a block holds all 16, its absent ones empty.
constexpr UINT kIdsPerBlock = 16;

// The entry of a string, null when the module has none of that id. Tables mostly hold runs of
// consecutive ids: where the id's place in such a run holds it, no search is needed.
const NkStringResource* entryOf(const Module& module, UINT id) {
    const NkStringResource* end = module.strings + module.stringCount;
    if (module.stringCount == 0) return nullptr;
    UINT place = id - module.strings[0].id;
    if (place < module.stringCount && module.strings[place].id == id) return module.strings + place;
    const NkStringResource* found =
        std::lower_bound(module.strings, end, id,
                         [](const NkStringResource& entry, UINT key) { return entry.id < key; });
    return found != end && found->id == id ? found : nullptr;
}

std::wstring_view textOf(const NkStringResource* entry) {
    return entry ? std::wstring_view(entry->text, entry->length) : std::wstring_view();
}

bool hasBlockOf(const Module& module, UINT id) {
    UINT blockStart = id - id % kIdsPerBlock;
    const NkStringResource* end = module.strings + module.stringCount;
    const NkStringResource* found =
        std::lower_bound(module.strings, end, blockStart,
                         [](const NkStringResource& entry, UINT key) { return entry.id < key; });
    return found != end && found->id < blockStart + kIdsPerBlock;
}

}  // namespace

std::wstring_view win_model::stringResource(HINSTANCE instance, UINT id) {
    const Module* module = instance ? find(instance) : nullptr;
    // A resource id has 16 bits.
    return module ? textOf(entryOf(*module, id & 0xFFFF)) : std::wstring_view();
}

int LoadStringW(HINSTANCE instance, UINT id, LPWSTR buffer, int maxCount) {
    if (!buffer) return 0;
    Module* module = find(instance);
    if (!module) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    // A resource id has 16 bits.
    id &= 0xFFFF;
    std::wstring_view text = textOf(entryOf(*module, id));
    if (text.empty() && !hasBlockOf(*module, id)) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return 0;
    }
    if (maxCount == 0) {
        *reinterpret_cast<const wchar_t**>(buffer) = text.empty() ? L"" : text.data();
        return static_cast<int>(text.size());
    }
    if (maxCount < 2) return 0;
    return win_model::copyText(text, buffer, maxCount);
}
