#pragma once

#include "NkExport.h"
#include "ZObject.h"

// The process-wide registry of the categories that actions are sorted into.
class NK_EXPORT NkActionCategory : public ZObject {
  public:
    static NkActionCategory* getInstance() { return &sm_Instance; }

    NkActionCategory(const NkActionCategory&) = default;
    const NkActionCategory& operator=(const NkActionCategory& other) {
        ZObject::operator=(other);
        return *this;
    }
    ~NkActionCategory() override = default;

  private:
    NkActionCategory() = default;

    static NkActionCategory sm_Instance;
};
