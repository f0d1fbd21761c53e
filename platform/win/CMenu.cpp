// CMenu: owns the menu it creates or attaches, and destroys it when it ends.
#include "CMenu.h"

#include "WinModel.h"

CMenu::~CMenu() {
    DestroyMenu();
}

BOOL CMenu::adopt(HMENU menu) {
    if (m_hMenu) win_model::misuse("CMenu: a menu is attached already");
    m_hMenu = menu;
    return menu ? TRUE : FALSE;
}

BOOL CMenu::CreateMenu() {
    return adopt(::CreateMenu());
}

BOOL CMenu::CreatePopupMenu() {
    return adopt(::CreatePopupMenu());
}

BOOL CMenu::Attach(HMENU menu) {
    return IsMenu(menu) ? adopt(menu) : FALSE;
}

HMENU CMenu::Detach() {
    HMENU menu = m_hMenu;
    m_hMenu = nullptr;
    return menu;
}

BOOL CMenu::DestroyMenu() {
    if (!m_hMenu) return FALSE;
    return ::DestroyMenu(Detach());
}

BOOL CMenu::AppendMenu(UINT flags, UINT_PTR item, LPCWSTR text) {
    return AppendMenuW(m_hMenu, flags, item, text);
}

BOOL CMenu::InsertMenu(UINT position, UINT flags, UINT_PTR item, LPCWSTR text) {
    return InsertMenuW(m_hMenu, position, flags, item, text);
}

BOOL CMenu::RemoveMenu(UINT position, UINT flags) {
    return ::RemoveMenu(m_hMenu, position, flags);
}

UINT CMenu::GetMenuItemCount() const {
    return static_cast<UINT>(::GetMenuItemCount(m_hMenu));
}

UINT CMenu::GetMenuItemID(int position) const {
    return ::GetMenuItemID(m_hMenu, position);
}

int CMenu::GetMenuString(UINT item, CString& text, UINT flags) const {
    int length = GetMenuStringW(m_hMenu, item, nullptr, 0, flags);
    int copied = GetMenuStringW(m_hMenu, item, text.GetBufferSetLength(length), length + 1, flags);
    text.ReleaseBuffer(copied);
    return copied;
}
