#pragma once

#include "NkExport.h"
#include "WinTypes.h"
#include "ZModule.h"
#include "ZString.h"

/// A module of the host's module framework, known by its name. Made, it registers itself under
/// that name; destroyed, it withdraws. Naming rules:
/// - layer name: the module's name;
/// - MDI resource library of a layer: the layer name followed by "MdiRes.dll";
/// - resource module: the module's name followed by "Res.dll", loaded on first use and freed
///   with the module;
/// - help file of a base name: the installation's "help" folder, the name and ".chm" (not added
///   again when the name ends in it).
class NK_EXPORT AfModule : public ZModule {
  public:
    /// autoLoad and priority belong to the framework's scheduling; they are kept and told.
    AfModule(const wchar_t* name, bool autoLoad, double priority);
    AfModule(const AfModule&) = delete;
    AfModule& operator=(const AfModule&) = delete;
    ~AfModule() override;

    const char* getClassName() const override;

    /// The framework's life-cycle points; each does nothing and succeeds unless overridden.
    virtual bool init();
    virtual bool initGui();
    virtual bool exit();
    /// Empty unless overridden.
    virtual ZString getErrorString() const;
    /// Registers the module under its name unless another one holds it; true when this module
    /// is the one registered. The constructor calls it.
    virtual bool registerModul();
    /// Withdraws the name when this module holds it; false otherwise. The destructor calls it.
    virtual bool unregisterModul();
    /// Module start: initTrace, then init.
    virtual bool baseInit();
    /// Module end: exit.
    virtual bool baseExit();
    /// GUI start: initGui.
    virtual bool baseInitGui();

    const ZString& getName() const { return m_name; }
    /// Same as getName.
    const ZString& getLayerName() const { return m_name; }
    bool isAutoLoad() const { return m_autoLoad; }
    double getPriority() const { return m_priority; }

    /// layerName followed by "MdiRes.dll".
    ZString calculateMdiResDllName(const ZString& layerName) const;
    /// The resource module, loaded on first use; null when it cannot be loaded.
    void* getResourceHandle();
    /// The help file of baseName in the installation's "help" folder; ".chm" is added unless the
    /// name ends in it (any case).
    ZString getHelpFileName(const ZString& baseName) const;

    /// The registered module of that name, null when there is none.
    static AfModule* findModule(const ZString& name);

  private:
    ZString m_name;
    bool m_autoLoad;
    double m_priority;
    HINSTANCE m_resources = nullptr;
};
