#pragma once

#include <map>
#include "NkExport.h"

#include "IAfShortTextManager.h"
#include "IGfWind.h"
#include "ZString.h"

/// The process-wide provider of the short texts of actions: a map from an action name to the id
/// of a string resource of the form prompt, line feed, short text. Ids 35001 to 38999 are found
/// through MFC's resource chain, all others in the library's resource module; an id of 0 marks
/// a key whose short text is not available.
class NK_EXPORT NKShortTextManager : public IAfShortTextManager {
    friend class NKUsedActions;

  public:
    static NKShortTextManager* getInstance();

    /// A copy is registered nowhere.
    NKShortTextManager(const NKShortTextManager&) = default;
    NKShortTextManager& operator=(const NKShortTextManager&) = default;
    /// Withdraws this instance's registration with the action framework first.
    ~NKShortTextManager() override;

    /// The text after the first line feed of the key's string, up to the next one. An id of 0
    /// leaves text as it came; false when the result is empty or the key is unknown.
    bool getShortText(ZString& text, const ZString& key) const override;
    /// id is 0 unless the key is known. Without all, false also for an id of 0 and for ids of
    /// MFC's resource chain, whose id is then reported as 0.
    bool getShortTextID(unsigned int& id, const ZString& key, bool all) const;
    /// Replaces the id the key had.
    void addShortTextID(const ZString& key, unsigned int id);

    /// A caption for the window the user works in: the dialog manager's last window when it is
    /// a visible MFC window, else the title of the thread's main frame, else the application's
    /// name. The text is not cleared first.
    void getCurrentWindowText(ZString& text, IGfWind* window) const;

  protected:
    /// Stores the id under the action string reduced to its action name (parameters from "/"
    /// on dropped). Two strings that reduce to the same name leave it without a short text.
    void setShortTextID(const ZString& actionString, unsigned int id);
    /// Empties the map and registers this instance as the framework's short text manager.
    void clear();

  private:
    NKShortTextManager() = default;

    std::map<ZString, unsigned int> m_ids;

    static NKShortTextManager sm_Instance;
};
