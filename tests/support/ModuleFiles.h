#pragma once

#include <dlfcn.h>

#include <string>

#include "WinApi.h"

// The file of a shared library that the build puts beside the platform's libraries.
inline std::string besidePlatform(const std::string& file) {
    Dl_info info{};
    dladdr(reinterpret_cast<void*>(&LoadLibraryW), &info);
    std::string platform = info.dli_fname;
    return platform.substr(0, platform.rfind('/') + 1) + file;
}

// Whether the file is mapped into the process.
inline bool isMapped(const std::string& file) {
    void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle) dlclose(handle);
    return handle != nullptr;
}
