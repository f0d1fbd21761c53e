#pragma once

#include <memory>

#include "NkExport.h"
#include "WinTypes.h"
#include "ZObject.h"
#include "ZString.h"

/// A scoped switch of MFC's current resource handle: made, another module becomes the source of
/// resources; destroyed, the handle current before is put back. Switches nest and must end in
/// reverse order. A switch by file name loads the library for its duration, freeing it after the
/// previous handle is back.
///
/// Copies share the loaded library: it is freed once, after the last copy that holds it has put
/// its previous handle back. Every copy restores the handle that was current when the original
/// was made. Assigning ends the switch held before, as its destructor would, and then shares the
/// other's.
class NK_EXPORT NkResourceSW : public ZObject {
  public:
    explicit NkResourceSW(HINSTANCE resources);
    explicit NkResourceSW(void* resources);
    /// When the library cannot be loaded, the handle is null while the switch lasts.
    explicit NkResourceSW(const ZString& libraryFile);
    NkResourceSW(const NkResourceSW& other) = default;
    NkResourceSW& operator=(const NkResourceSW& other);
    ~NkResourceSW() override;

  private:
    std::shared_ptr<HINSTANCE__> m_ownedLibrary;
    HINSTANCE m_previousResources;
};
