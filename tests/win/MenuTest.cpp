// Menus: item ids and counts, removal, insertion, strings and destruction.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "WinApi.h"

namespace {

// The value GetMenuItemID gives both for an item that opens a sub-menu and for a position outside
// the menu. As an insert position it is 0xFFFFFFFF, which lies past any end and so appends.
constexpr UINT kNone = static_cast<UINT>(-1);

// Menu: 100 "A", popup [200 "P1", 300 "P2"], 300 "B", 400 "C".
struct MenuFixture : ::testing::Test {
    // Each test gets a new fixture object, so these handles are fresh and no test sees the changes
    // of another.
    HMENU menu = CreateMenu();
    HMENU popup = CreatePopupMenu();

    // Id 300 is used twice on purpose: the popup stands at position 1, ahead of "B" at position 2,
    // so a search by command meets "P2" before "B".
    void SetUp() override {
        AppendMenuW(popup, MF_STRING, 200, L"P1");
        AppendMenuW(popup, MF_STRING, 300, L"P2");
        AppendMenuW(menu, MF_STRING, 100, L"A");
        // With MF_POPUP the id argument carries the sub-menu's handle, hence the cast. From here
        // on the popup belongs to the menu.
        AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(popup), L"Popup");
        AppendMenuW(menu, MF_STRING, 300, L"B");
        AppendMenuW(menu, MF_STRING, 400, L"C");
    }
    // This also destroys the popup while it is attached. A test that detaches it has to destroy it
    // itself.
    void TearDown() override { DestroyMenu(menu); }

    // Lists one level only: a sub-menu appears as kNone and its items are not entered. An invalid
    // handle counts -1 items, so the loop does not run and the list is empty.
    static std::vector<UINT> ids(HMENU m) {
        std::vector<UINT> all;
        for (int i = 0; i < GetMenuItemCount(m); ++i) all.push_back(GetMenuItemID(m, i));
        return all;
    }
};

}  // namespace

TEST_F(MenuFixture, ItemIdsAndCounts) {
    EXPECT_EQ(GetMenuItemCount(menu), 4);
    EXPECT_EQ(ids(menu), (std::vector<UINT>{100, kNone, 300, 400}));
    // Valid positions are 0 to 3, so 4 is the first one past the end.
    EXPECT_EQ(GetMenuItemID(menu, 4), kNone);
    EXPECT_EQ(GetMenuItemID(menu, -1), kNone);
    EXPECT_EQ(GetMenuItemCount(reinterpret_cast<HMENU>(0x7fff)), -1);
    EXPECT_EQ(GetSubMenu(menu, 1), popup);
}

TEST_F(MenuFixture, RemoveByCommandFindsTheFirstMatchInSubMenusToo) {
    struct Step {
        UINT id;
        BOOL removed;
        std::vector<UINT> top;
        std::vector<UINT> sub;
    };
    // The steps work on the same menu, so their order matters. The first 300 takes "P2", the
    // second takes "B" and the third finds nothing. Removing 200 empties the popup, but its entry
    // stays in the top menu as kNone.
    const Step steps[] = {
        {300, TRUE, {100, kNone, 300, 400}, {200}},  // P2, met first inside the popup
        {300, TRUE, {100, kNone, 400}, {200}},
        {300, FALSE, {100, kNone, 400}, {200}},
        {200, TRUE, {100, kNone, 400}, {}},
    };
    for (const Step& step : steps) {
        EXPECT_EQ(RemoveMenu(menu, step.id, MF_BYCOMMAND), step.removed) << step.id;
        EXPECT_EQ(ids(menu), step.top);
        EXPECT_EQ(ids(popup), step.sub);
    }
    EXPECT_TRUE(IsMenu(popup)) << "a removed sub-menu is not destroyed";
}

TEST_F(MenuFixture, RemoveByPosition) {
    EXPECT_TRUE(RemoveMenu(menu, 1, MF_BYPOSITION));
    EXPECT_EQ(ids(menu), (std::vector<UINT>{100, 300, 400}));
    // Three items are left after the first removal, so position 3 is one past the end. Unlike
    // insertion, removal refuses it.
    EXPECT_FALSE(RemoveMenu(menu, 3, MF_BYPOSITION));
    // The popup was detached at position 1, so TearDown no longer reaches it through the menu.
    DestroyMenu(popup);
}

TEST_F(MenuFixture, InsertByPositionAppendsAtOrPastTheEnd) {
    struct Case {
        UINT position;
        UINT id;
        std::vector<UINT> expected;
    };
    // The inserts add up. The first one pushes the popup from position 1 to 2, so inserting at 2
    // lands just before it; position 6 then equals the item count.
    const Case cases[] = {
        {0, 1, {1, 100, kNone, 300, 400}},
        {2, 2, {1, 100, 2, kNone, 300, 400}},
        {6, 3, {1, 100, 2, kNone, 300, 400, 3}},
        {99, 4, {1, 100, 2, kNone, 300, 400, 3, 4}},
        {kNone, 5, {1, 100, 2, kNone, 300, 400, 3, 4, 5}},
        {static_cast<UINT>(-2), 6, {1, 100, 2, kNone, 300, 400, 3, 4, 5, 6}},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(InsertMenuW(menu, c.position, MF_BYPOSITION | MF_STRING, c.id, L"new"));
        EXPECT_EQ(ids(menu), c.expected) << c.position;
    }
}

TEST_F(MenuFixture, InsertByCommandGoesBeforeThatItemWhereverItIsOrAppends) {
    struct Case {
        UINT before;
        UINT id;
        std::vector<UINT> top;
        std::vector<UINT> sub;
    };
    // The cases build on each other. Item 150 goes into the popup beside 200 and leaves the top
    // level unchanged, while 350 goes before 400 at the top.
    const Case cases[] = {
        {200, 150, {100, kNone, 300, 400}, {150, 200, 300}},
        {400, 350, {100, kNone, 300, 350, 400}, {150, 200, 300}},
        {999, 1, {100, kNone, 300, 350, 400, 1}, {150, 200, 300}},  // unknown: at the end
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(InsertMenuW(menu, c.before, MF_BYCOMMAND | MF_STRING, c.id, L"new")) << c.id;
        EXPECT_EQ(ids(menu), c.top) << c.id;
        EXPECT_EQ(ids(popup), c.sub) << c.id;
    }
}

TEST_F(MenuFixture, MenuStrings) {
    wchar_t buffer[3];
    // Without a buffer the call returns the full length, 5 for "Popup", not counting the NUL.
    EXPECT_EQ(GetMenuStringW(menu, 1, nullptr, 0, MF_BYPOSITION), 5);
    // The size counts the NUL, so 3 leaves room for two characters.
    EXPECT_EQ(GetMenuStringW(menu, 1, buffer, 3, MF_BYPOSITION), 2);
    EXPECT_EQ(std::wstring(buffer), L"Po");
    EXPECT_EQ(GetMenuStringW(menu, 300, buffer, 3, MF_BYCOMMAND), 2);
    EXPECT_EQ(std::wstring(buffer), L"P2");
    EXPECT_EQ(GetMenuStringW(menu, 999, buffer, 3, MF_BYCOMMAND), 0);
}

TEST_F(MenuFixture, DestroyTakesSubMenusAlong) {
    // The test uses menus of its own because it destroys them, and TearDown still has to destroy
    // the fixture's.
    HMENU top = CreateMenu(), sub = CreatePopupMenu();
    AppendMenuW(top, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), L"Sub");
    EXPECT_TRUE(DestroyMenu(top));
    EXPECT_FALSE(IsMenu(sub));
    EXPECT_FALSE(DestroyMenu(top));
    EXPECT_FALSE(AppendMenuW(top, MF_STRING, 1, L"x"));
}
