#pragma once

#include <map>

#include "CString.h"
#include "CStringArray.h"
#include "NkExport.h"
#include "ZObject.h"
#include "ZString.h"

template <typename Snapshot>
class SnapshotRewrite;

/// One menu in the store: its id and the module that owns it.
struct MENU_DATA {
    unsigned int menuID = 0;
    ZString moduleName;
};

/// The menus of the station and the module owning each: a snapshot of the store taken when the
/// object is made, answered from memory and written back whole.
class NK_EXPORT NKMenuSettings : public ZObject {
  public:
    /// Takes the snapshot. A store failure ends the reading early; it does not reach the caller.
    NKMenuSettings();
    NKMenuSettings(const NKMenuSettings&) = default;
    NKMenuSettings& operator=(const NKMenuSettings&) = default;
    ~NKMenuSettings() override;

    /// On a miss the outputs keep what the caller passed.
    bool get(const CString& name, CString& moduleName, unsigned int& menuID) const;
    /// Replaces names with the menus' names in code-unit order; always true.
    bool getMenuNames(CStringArray& names) const;
    /// A snapshot whose reading was cut short by the store leaves the node as it is: it does not
    /// know the menus it missed, and rewriting the node would delete them.
    /// So does a failure of the re-reading that comes first; either is traced. A store failure
    /// part way through the rewrite puts the node back as it was.
    void writeMenuSettings() const;

  private:
    friend class SnapshotRewrite<NKMenuSettings>;

    void readMenus();
    // Adds the snapshot's entries to the emptied node.
    void writeEntries() const;

    std::map<ZString, MENU_DATA> menus;
    bool m_readStoppedEarly = false;
};
