#pragma once

#include <dlfcn.h>

/// Binds function to the function of that name in a library opened with dlopen, or to null when
/// the library has none of that name.
template <class Function>
void bindLibraryFunction(void* library, const char* name, Function& function) {
    function = reinterpret_cast<Function>(dlsym(library, name));
}
