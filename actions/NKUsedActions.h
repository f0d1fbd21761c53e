#pragma once

#include <map>

#include "CString.h"
#include "CUIntArray.h"
#include "NkExport.h"
#include "ZObject.h"
#include "ZString.h"

/// The host's command ids with the action text each stands for ("STATION.NKTools.UsedActions"),
/// and the rules that hide menu items unless a named action approves them
/// ("STATION.SYSTEM.HideMenuItem", read only). Reading them refills the short text manager and
/// reloads the action categories.
class NK_EXPORT NKUsedActions : public ZObject {
  public:
    NKUsedActions() = default;
    NKUsedActions(const NKUsedActions&) = default;
    NKUsedActions& operator=(const NKUsedActions&) = default;
    ~NKUsedActions() override = default;

    /// Reads only while no used action is known.
    void init();
    /// Drops unsaved changes. Each part is read even when another failed; false when the store
    /// failed in any of them, and what was read before the failure stays.
    bool readAllUsedActions();
    /// Writes the whole table once it has been changed, and on every call after that until it is
    /// read again; false when unchanged or when the store failed. After a read of the table that
    /// the store cut short it writes nothing and says so in the trace: the node would lose what
    /// the read missed.
    bool writeAllUsedActions();
    /// Sets the id's action text and marks the table changed; always true.
    bool setIdAction(unsigned int id, const CString& action);
    /// Marks the table changed, also for an id that is not in it.
    bool deleteIdAction(unsigned int id);

    /// Ids of 0xFFFF and above are never looked up. An id not in the table falls back to the
    /// custom toolbar buttons; false when no text is found.
    bool getAction(ZString& action, unsigned int id) const;
    /// The same look-up, as a GUI string.
    bool getAction(unsigned int id, CString& action) const;
    /// The action text up to its first blank.
    bool getActionName(unsigned int id, CString& name) const;
    /// Replaces ids with the table's ids in ascending order; the number of them.
    int getAllIds(CUIntArray& ids);

    /// Shown without a rule; with one, the named action decides, given the key as the calling
    /// context's "MenuAction"; hidden when there is no such action.
    bool showMenuItem(const ZString& key) const;

  private:
    bool readUsedActions();
    bool readHiddenItems();

    std::map<unsigned int, ZString> m_usedActions;
    bool m_modified = false;
    bool m_usedActionsCutShort = false;
    std::map<ZString, ZString> m_hiddenItems;
};
