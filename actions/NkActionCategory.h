#pragma once

#include <map>
#include <vector>

#include "CString.h"
#include "CStringArray.h"
#include "NkExport.h"
#include "ZMultiLangString.h"
#include "ZObject.h"

class ZSNodeHandle;

/// The process-wide registry of the categories that actions are sorted into. Category names are
/// the string resources 1 to 70 of the library's resource module; the assignments of actions
/// live in "STATION.NKTools.ActionCategory", one setting per category id. Names are compared
/// exactly, by UTF-16 code unit.
class NK_EXPORT NkActionCategory : public ZObject {
  public:
    static NkActionCategory* getInstance() { return &sm_Instance; }

    NkActionCategory(const NkActionCategory&) = default;
    const NkActionCategory& operator=(const NkActionCategory& other);
    ~NkActionCategory() override = default;

    /// Loads both tables, unless the actions are loaded already and reload is false. Unsaved
    /// changes are dropped. False when the store failed; what was read before stays. A value
    /// that names no action (";12") is skipped.
    bool readAll(bool reload);
    /// Stores the assignments, when they were changed, with the short-text id of each action.
    /// After a read that the store cut short nothing is written, as the node would lose what the
    /// read missed; the trace says so.
    void writeAll();

    /// Empty when the action has no category.
    CString getCategory(const CString& action) const;
    /// A blank category takes the action out of its category. An action holding ";" is not
    /// assigned (traced): its stored form would read back as another name.
    void setCategory(const CString& action, const CString& category);
    /// The actions of exactly that category, in ascending order; the number of them.
    unsigned int getActions(const CString& category, CStringArray& actions) const;
    /// The same, into a vector.
    unsigned int getActions(const CString& category, std::vector<CString>& actions) const;

    /// Replaces names with the non-empty category names in code-unit order; none before the
    /// first readAll.
    void getCatNames(CStringArray& names) const;
    /// Same as getCatNames.
    void getAllCatNames(CStringArray& names) const;
    /// The category names as multi-language strings of the library's resources, in the order of
    /// getCatNames.
    void getCatNamesAsMls(std::vector<ZMultiLangString>& names) const;

  private:
    // CString's Compare order, over the whole text.
    struct ByCode {
        bool operator()(const CString& left, const CString& right) const {
            return left.str() < right.str();
        }
    };
    using ActionTable = std::map<CString, CString, ByCode>;
    using CategoryTable = std::map<CString, unsigned int, ByCode>;

    NkActionCategory() = default;

    void readCategoryNames();
    bool readAssignments();
    void readCategory(const ZSNodeHandle& node, const ZString& settingName,
                      const CString& category);
    std::map<unsigned int, std::vector<ZString>> valuesByCategoryId() const;

    ActionTable m_actions;
    bool m_modified = false;
    bool m_readCutShort = false;
    CategoryTable m_categories;

    static NkActionCategory sm_Instance;
};
