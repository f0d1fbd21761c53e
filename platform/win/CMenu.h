#pragma once

#include "CObject.h"
#include "CString.h"
#include "NkExport.h"
#include "WinApi.h"

/// A menu handle owned by the object: the destructor destroys an attached menu.
class NK_EXPORT CMenu : public CObject {
  public:
    CMenu() = default;
    CMenu(const CMenu&) = delete;
    CMenu& operator=(const CMenu&) = delete;
    ~CMenu() override;

    BOOL CreateMenu();
    BOOL CreatePopupMenu();
    /// FALSE for a handle that is no menu; attaching to an object that has one is misuse.
    BOOL Attach(HMENU menu);
    /// Lets go of the menu without destroying it.
    HMENU Detach();
    BOOL DestroyMenu();
    HMENU GetSafeHmenu() const { return m_hMenu; }
    operator HMENU() const { return m_hMenu; }

    BOOL AppendMenu(UINT flags, UINT_PTR item = 0, LPCWSTR text = nullptr);
    BOOL InsertMenu(UINT position, UINT flags, UINT_PTR item = 0, LPCWSTR text = nullptr);
    BOOL RemoveMenu(UINT position, UINT flags);
    UINT GetMenuItemCount() const;
    UINT GetMenuItemID(int position) const;
    int GetMenuString(UINT item, CString& text, UINT flags) const;

    HMENU m_hMenu = nullptr;

  private:
    BOOL adopt(HMENU menu);
};
