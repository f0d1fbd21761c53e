// NkResourceSW: switches MFC's current resource handle and puts the previous one back.
#include "NkResourceSW.h"

#include "Afx.h"
#include "NkStringConversion.h"

namespace {

HINSTANCE& currentResources() {
    return AfxGetModuleState()->m_hCurrentResourceHandle;
}

std::shared_ptr<HINSTANCE__> load(const ZString& libraryFile) {
    HINSTANCE library = AfxLoadLibrary(convZStringToGuiString(libraryFile).GetString());
    if (!library) return nullptr;
    return std::shared_ptr<HINSTANCE__>(library, [](HINSTANCE loaded) { AfxFreeLibrary(loaded); });
}

}  // namespace

NkResourceSW::NkResourceSW(HINSTANCE resources) : m_previousResources(currentResources()) {
    currentResources() = resources;
}

NkResourceSW::NkResourceSW(void* resources) : NkResourceSW(static_cast<HINSTANCE>(resources)) {}

NkResourceSW::NkResourceSW(const ZString& libraryFile) : m_previousResources(currentResources()) {
    m_ownedLibrary = load(libraryFile);
    currentResources() = m_ownedLibrary.get();
}

NkResourceSW& NkResourceSW::operator=(const NkResourceSW& other) {
    if (this == &other) return *this;
    NkResourceSW ended(other);
    std::swap(m_ownedLibrary, ended.m_ownedLibrary);
    std::swap(m_previousResources, ended.m_previousResources);
    ZObject::operator=(other);
    return *this;
}

NkResourceSW::~NkResourceSW() {
    // The shared library, if this was its last holder, is freed after this body.
    currentResources() = m_previousResources;
}
