#pragma once

#include "AfModule.h"
#include "NkExport.h"

/// Base of the host's modules that own an MDI resource library and, when QV4_DEVMODE is "_ON_"
/// (any case), read a developer configuration file: the installation base directory followed by
/// \cfg\, the layer name and ".xml".
class NK_EXPORT NkMdiModule : public AfModule {
  public:
    NkMdiModule(const wchar_t* name, bool autoLoad, double priority);
    ~NkMdiModule() override;

    /// Module start; the result is AfModule::baseInit's, whatever the later steps do.
    bool baseInit() override;
    /// Module end: frees the MDI resource library; a later getMdiResDLLHandle loads it anew.
    bool baseExit() override;
    /// Loads the MDI resource library first when it is not loaded.
    void* getMdiResDLLHandle();

  private:
    void* loadMdiResDLL();
    bool isDeveloperMode() const;
    void readDeveloperConfiguration() const;

    void* m_mdiResDLL = nullptr;
};
