#pragma once

#include <map>
#include <vector>

#include "NkExport.h"
#include "ZObject.h"
#include "ZString.h"

/// The process-wide registry of custom toolbar buttons. It lives in memory only: empty when the
/// library is loaded, it holds what its callers put into it.
class NK_EXPORT NKAdditionalToolbarActions : public ZObject {
  public:
    struct CUSTOM_TOOLBAR_DATA {
        unsigned int id = 0;
        /// Kept with the button; it has no meaning here.
        ZString text;
        ZString tooltip;
        ZString action;
    };

    static NKAdditionalToolbarActions* getInstance() { return &sm_Instance; }

    NKAdditionalToolbarActions(const NKAdditionalToolbarActions&) = default;
    NKAdditionalToolbarActions& operator=(const NKAdditionalToolbarActions&) = default;
    ~NKAdditionalToolbarActions() override = default;

    /// Replaces all texts of a button with the same id.
    void addCustomToolbarData(const CUSTOM_TOOLBAR_DATA& data);
    void removeCustomToolbarData(unsigned int id);
    void clear();

    /// data.id becomes id; without a button the texts are emptied and the result is false.
    bool getCustomToolbarData(CUSTOM_TOOLBAR_DATA& data, unsigned int id) const;
    /// Without a button the out-parameter stays as it was; false also for an empty text.
    bool getTooltip(ZString& tooltip, unsigned int id) const;
    /// As getTooltip, for the button's action.
    bool getAction(ZString& action, unsigned int id) const;
    /// The smallest id from 48001 upward without a button; nothing is reserved.
    unsigned int getNextFreeID() const;
    /// Every button in ascending id order.
    void getAllData(std::vector<CUSTOM_TOOLBAR_DATA>& data) const;

  private:
    NKAdditionalToolbarActions() = default;

    std::map<unsigned int, CUSTOM_TOOLBAR_DATA> records;

    static NKAdditionalToolbarActions sm_Instance;
};
