#pragma once

#include <map>
#include <vector>

#include "NkExport.h"
#include "ZObject.h"
#include "ZString.h"

template <typename Snapshot>
class SnapshotRewrite;

/// One toolbar in the store: its ids and the module that owns it.
struct TOOLBAR_DATA {
    ZString moduleName;
    unsigned int toolbarID = 0;  ///< also the string resource of the toolbar's title
    unsigned int largeID = 0;
};

/// The toolbars of the station and the module owning each: a snapshot of the store taken when
/// the object is made, answered from memory and written back whole.
class NK_EXPORT NKToolbarsSettings : public ZObject {
  public:
    /// Takes the snapshot. A store failure ends the reading early; it does not reach the caller.
    NKToolbarsSettings();
    NKToolbarsSettings(const NKToolbarsSettings&) = default;
    NKToolbarsSettings& operator=(const NKToolbarsSettings&) = default;
    ~NKToolbarsSettings() override;

    /// On a miss the outputs become the empty text and 0.
    bool get(const ZString& name, ZString& moduleName, unsigned int& toolbarID,
             unsigned int& largeID) const;
    /// The names sorted by display title: the string resource of the toolbar id found through
    /// the MFC resource chain, or the name itself when that is missing or empty.
    bool getToolbarNames(std::vector<ZString>& names);
    /// A snapshot whose reading was cut short by the store leaves the node as it is: it does not
    /// know the toolbars it missed, and rewriting the node would delete them.
    /// So does a failure of the re-reading that comes first; either is traced. A store failure
    /// part way through the rewrite puts the node back as it was.
    void writeToolbarSettings() const;

  private:
    friend class SnapshotRewrite<NKToolbarsSettings>;

    void readToolbars();
    // Adds the snapshot's entries to the emptied node.
    void writeEntries() const;

    std::map<ZString, TOOLBAR_DATA> toolbars;
    bool m_readStoppedEarly = false;
};
