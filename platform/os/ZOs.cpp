// The host's OS services: environment variables, and loading and freeing libraries.
#include "ZOs.h"

#include <cstdlib>

#include "AfxExtension.h"
#include "ZBaseException.h"

bool ZOs::getEnv(const ZString& name, ZString& value) {
    if (name.empty() || name.find(L'=') != ZString::npos || name.find(L'\0') != ZString::npos)
        throw ZBaseException(ZString("invalid environment variable name \"") + name + L"\"");
    const char* found = std::getenv(name.toUtf8().c_str());
    if (!found) return false;
    value = ZString::fromUtf8(found);
    return true;
}

void* ZOs::afxLoadLibrary(const ZString& fileName) {
    return AfxLoadLibrary(fileName.c_str());
}

bool ZOs::afxFreeLibrary(void* library) {
    return AfxFreeLibrary(static_cast<HINSTANCE>(library)) != FALSE;
}
