// Menus: their items, sub-menus and strings, in process, with an insertion failure that tests arm.
#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "NeverDestroyed.h"
#include "WinApi.h"
#include "WinModel.h"
#include "WinTestHooks.h"

namespace {

constexpr UINT kNoId = static_cast<UINT>(-1);

// Insertions left until the armed failure; 0: none armed.
unsigned insertionsToFailure = 0;

bool injectedInsertFailure() {
    if (insertionsToFailure == 0 || --insertionsToFailure != 0) return false;
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return true;
}

struct Item {
    UINT flags;
    UINT id;
    HMENU subMenu;
    std::wstring text;
};

struct Menu {
    std::vector<Item> items;
};

std::map<HMENU, std::unique_ptr<Menu>>& menus() {
    static NeverDestroyed<std::map<HMENU, std::unique_ptr<Menu>>> instance;
    return instance.get();
}

Menu* find(HMENU menu) {
    auto found = menus().find(menu);
    if (found != menus().end()) return found->second.get();
    SetLastError(ERROR_INVALID_MENU_HANDLE);
    return nullptr;
}

HMENU create() {
    // Handles are never reused, so a stale one finds nothing.
    static std::uintptr_t lastHandle = 0;
    HMENU handle = reinterpret_cast<HMENU>(++lastHandle);
    menus().emplace(handle, std::make_unique<Menu>());
    return handle;
}

bool makeItem(UINT flags, UINT_PTR item, LPCWSTR text, Item& made) {
    bool popup = (flags & MF_POPUP) != 0;
    if (popup && !find(reinterpret_cast<HMENU>(item))) return false;
    made.flags = flags & ~MF_BYPOSITION;
    made.id = popup ? kNoId : static_cast<UINT>(item);
    made.subMenu = popup ? reinterpret_cast<HMENU>(item) : nullptr;
    made.text = (flags & MF_SEPARATOR) || !text ? L"" : text;
    return true;
}

// The menu and position of the first item with the command id, searching sub-menus in order.
bool findCommand(Menu& menu, UINT id, Menu*& owner, std::size_t& position) {
    for (std::size_t i = 0; i < menu.items.size(); ++i) {
        Item& item = menu.items[i];
        if (item.subMenu) {
            Menu* sub = find(item.subMenu);
            if (sub && findCommand(*sub, id, owner, position)) return true;
        } else if (item.id == id) {
            owner = &menu;
            position = i;
            return true;
        }
    }
    return false;
}

// The menu and position that position and flags name; false when there is none.
bool locate(HMENU handle, UINT position, UINT flags, Menu*& owner, std::size_t& index) {
    Menu* menu = find(handle);
    if (!menu) return false;
    if (flags & MF_BYPOSITION) {
        if (position >= menu->items.size()) return false;
        owner = menu;
        index = position;
        return true;
    }
    return findCommand(*menu, position, owner, index);
}

}  // namespace

HMENU CreateMenu() {
    return create();
}

HMENU CreatePopupMenu() {
    return create();
}

BOOL IsMenu(HMENU menu) {
    return menus().count(menu) ? TRUE : FALSE;
}

BOOL DestroyMenu(HMENU handle) {
    Menu* menu = find(handle);
    if (!menu) return FALSE;
    std::vector<HMENU> subMenus;
    for (const Item& item : menu->items)
        if (item.subMenu) subMenus.push_back(item.subMenu);
    menus().erase(handle);
    for (HMENU sub : subMenus) DestroyMenu(sub);
    return TRUE;
}

BOOL AppendMenuW(HMENU handle, UINT flags, UINT_PTR item, LPCWSTR text) {
    return InsertMenuW(handle, kNoId, flags | MF_BYPOSITION, item, text);
}

BOOL InsertMenuW(HMENU handle, UINT position, UINT flags, UINT_PTR item, LPCWSTR text) {
    if (injectedInsertFailure()) return FALSE;
    Menu* menu = find(handle);
    Item made{};
    if (!menu || !makeItem(flags, item, text, made)) return FALSE;
    if (flags & MF_BYPOSITION) {
        std::size_t at = std::min<std::size_t>(position, menu->items.size());
        menu->items.insert(menu->items.begin() + static_cast<std::ptrdiff_t>(at), made);
        return TRUE;
    }
    Menu* owner = menu;
    std::size_t at = menu->items.size();
    findCommand(*menu, position, owner, at);
    owner->items.insert(owner->items.begin() + static_cast<std::ptrdiff_t>(at), made);
    return TRUE;
}

BOOL RemoveMenu(HMENU handle, UINT position, UINT flags) {
    Menu* owner = nullptr;
    std::size_t index = 0;
    if (!locate(handle, position, flags, owner, index)) return FALSE;
    owner->items.erase(owner->items.begin() + static_cast<std::ptrdiff_t>(index));
    return TRUE;
}

int GetMenuItemCount(HMENU handle) {
    Menu* menu = find(handle);
    return menu ? static_cast<int>(menu->items.size()) : -1;
}

UINT GetMenuItemID(HMENU handle, int position) {
    Menu* menu = find(handle);
    if (!menu || position < 0 || static_cast<std::size_t>(position) >= menu->items.size())
        return kNoId;
    const Item& item = menu->items[static_cast<std::size_t>(position)];
    return item.subMenu ? kNoId : item.id;
}

HMENU GetSubMenu(HMENU handle, int position) {
    Menu* menu = find(handle);
    if (!menu || position < 0 || static_cast<std::size_t>(position) >= menu->items.size())
        return nullptr;
    return menu->items[static_cast<std::size_t>(position)].subMenu;
}

int GetMenuStringW(HMENU handle, UINT item, LPWSTR buffer, int maxCount, UINT flags) {
    Menu* owner = nullptr;
    std::size_t index = 0;
    if (!locate(handle, item, flags, owner, index)) return 0;
    const std::wstring& text = owner->items[index].text;
    if (!buffer || maxCount <= 0) return static_cast<int>(text.size());
    return win_model::copyText(text, buffer, maxCount);
}

namespace win_test {

void failInsertMenu(unsigned n) {
    insertionsToFailure = n;
}

}  // namespace win_test
