#pragma once

#include "NkExport.h"
#include "ZObject.h"

// The process-wide registry of custom toolbar buttons.
class NK_EXPORT NKAdditionalToolbarActions : public ZObject {
  public:
    static NKAdditionalToolbarActions* getInstance() { return &sm_Instance; }

    NKAdditionalToolbarActions(const NKAdditionalToolbarActions&) = default;
    NKAdditionalToolbarActions& operator=(const NKAdditionalToolbarActions&) = default;
    ~NKAdditionalToolbarActions() override = default;

  private:
    NKAdditionalToolbarActions() = default;

    static NKAdditionalToolbarActions sm_Instance;
};
