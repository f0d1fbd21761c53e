// The recent projects' numbered items in a menu: where they go, what they replace, their labels.
#include <string>
#include <utility>

#include "MruTest.h"

namespace {

// Checks NKMruProjects::insertMenuItems by comparing a whole popup menu, ids and labels in order,
// before and after the call. A test stores project paths with putProjects, fills the menu with
// ordinary items and then inserts; the new items take ids upward from kFirst and labels numbered
// from 1. Without an old block of such items they go two places before the end of the menu,
// otherwise they take the place of the block.
constexpr unsigned kFirst = 5000;

struct Item {
    UINT id;
    std::wstring text;
    bool operator==(const Item& other) const { return id == other.id && text == other.text; }
};
using Items = std::vector<Item>;

// GoogleTest prints a mismatch through this operator and finds it by argument-dependent lookup, so
// it has to stay in the namespace of Item.
std::ostream& operator<<(std::ostream& out, const Item& item) {
    return out << item.id << " \"" << ZString(item.text).toUtf8() << '"';
}

class MruMenu : public MruTest {
  protected:
    void SetUp() override {
        // The override replaces the base's SetUp, so that one runs only because it is called here.
        MruTest::SetUp();
        menu.CreatePopupMenu();
    }

    void fill(const Items& items) {
        for (const Item& item : items) menu.AppendMenu(MF_STRING, item.id, item.text.c_str());
    }
    Items items() const {
        Items all;
        // Reading by position checks the order as well and keeps items apart that share an id.
        for (UINT i = 0; i < menu.GetMenuItemCount(); ++i) {
            CString text;
            menu.GetMenuString(i, text, MF_BYPOSITION);
            all.push_back({menu.GetMenuItemID(static_cast<int>(i)), text.str()});
        }
        return all;
    }
    static void putProjects(const std::vector<ZString>& paths) { putList(paths, 10); }

    CMenu menu;
};

const Items kFileMenu = {{100, L"&Neu"}, {101, L"\u00D6&ffnen"}, {0, L""}, {199, L"&Beenden"}};

}  // namespace

TEST_F(MruMenu, TenNamesGoTwoBeforeTheEndWithoutTheFirstItem) {
    std::vector<ZString> paths;
    // Four items less two gives position 2, so the projects belong between the first two items and
    // the last two.
    Items expected(kFileMenu.begin(), kFileMenu.begin() + 2);
    for (unsigned k = 1; k <= 10; ++k) {
        std::wstring name = L"Projekt" + std::to_wstring(k) + L".prj";
        paths.push_back(L"D:\\Daten\\" + name);
        std::wstring number = std::to_wstring(k);
        // The access key is the last digit: &1 to &9, then 1&0 for the tenth, where the mark goes
        // in at index 1.
        number.insert(k < 10 ? 0 : 1, 1, L'&');
        expected.push_back({kFirst + k - 1, number + L" " + name});
    }
    expected.insert(expected.end(), kFileMenu.begin() + 2, kFileMenu.end());
    putProjects(paths);
    fill(kFileMenu);
    NKMruProjects::insertMenuItems(&menu, kFirst);
    EXPECT_EQ(items(), expected);
    EXPECT_EQ(items()[11].text, L"1&0 Projekt10.prj");
}

TEST_F(MruMenu, OldBlockIsReplacedInPlace) {
    putProjects({L"/home/a/Neu.prj", L"C:\\B\\Zwei.prj"});
    fill({{1, L"a"}, {2, L"b"}, {3, L"c"}, {4, L"d"}, {5, L"e"}});
    // A full block; its place is taken before it goes.
    for (unsigned k = 0; k < 10; ++k) fill({{kFirst + k, L"old"}});
    // Three items follow the old block, so its place, 5, differs from two before the end, which
    // would be 6 once the block is gone.
    fill({{0, L""}, {8, L"Schliessen"}, {9, L"Ende"}});
    NKMruProjects::insertMenuItems(&menu, kFirst);
    EXPECT_EQ(items(), (Items{{1, L"a"},
                              {2, L"b"},
                              {3, L"c"},
                              {4, L"d"},
                              {5, L"e"},
                              {kFirst, L"&1 Neu.prj"},
                              {kFirst + 1, L"&2 Zwei.prj"},
                              {0, L""},
                              {8, L"Schliessen"},
                              {9, L"Ende"}}));
}

// The start is the item count less two, raised by one for each insertion. With one item that is
// -1, 0 and 1: A is appended behind Only, B goes to the front and C behind B.
TEST_F(MruMenu, ShortMenusTakeTheNegativePositionAsUnsigned) {
    struct Case {
        Items menu;
        Items expected;
    };
    // (UINT)-2 and (UINT)-1 append; the third item then goes to position 0.
    const Case cases[] = {
        {{}, {{kFirst + 2, L"&3 C"}, {kFirst, L"&1 A"}, {kFirst + 1, L"&2 B"}}},
        {{{7, L"Only"}},
         {{kFirst + 1, L"&2 B"}, {kFirst + 2, L"&3 C"}, {7, L"Only"}, {kFirst, L"&1 A"}}},
    };
    putProjects({L"A", L"B", L"C"});
    for (const Case& c : cases) {
        // The same CMenu serves every case, so its old handle is destroyed before a new one is
        // attached.
        menu.DestroyMenu();
        menu.CreatePopupMenu();
        fill(c.menu);
        NKMruProjects::insertMenuItems(&menu, kFirst);
        EXPECT_EQ(items(), c.expected) << c.menu.size() << " items before";
    }
}

TEST_F(MruMenu, NothingToShowLeavesTheMenuAlone) {
    // The old block must survive when no label can be made, so it may be removed only once there
    // is something to put in its place.
    const Items old = {{1, L"a"}, {kFirst, L"&1 old"}, {kFirst + 1, L"&2 old"}, {2, L"b"}};
    fill(old);
    NKMruProjects::insertMenuItems(&menu, kFirst);
    EXPECT_EQ(items(), old) << "no list";
    putProjects({L"", L"C:\\Projekte\\"});
    NKMruProjects::insertMenuItems(&menu, kFirst);
    EXPECT_EQ(items(), old) << "no file names";
    // A usable path is stored first, so the calls below get past the empty list and really meet
    // the missing menu.
    putProjects({L"C:\\A.prj"});
    NKMruProjects::insertMenuItems(nullptr, kFirst);
    CMenu noMenu;
    NKMruProjects::insertMenuItems(&noMenu, kFirst);
    EXPECT_EQ(noMenu.GetSafeHmenu(), nullptr);
}

TEST_F(MruMenu, LabelsNumberTheItemsShown) {
    // A single & in a label would mark an access key, so each one is doubled and the two of
    // "&&.prj" become four. Both kinds of slash end the folder part.
    putProjects(
        {L"C:\\Projekte\\", L"C:\\F&E\\Forschung & Entwicklung.prj", L"x/&&.prj", L"C:\\Zwei.prj"});
    fill({{1, L"a"}, {2, L"b"}});
    NKMruProjects::insertMenuItems(&menu, kFirst);
    EXPECT_EQ(items(), (Items{{kFirst, L"&1 Forschung && Entwicklung.prj"},
                              {kFirst + 1, L"&2 &&&&.prj"},
                              {kFirst + 2, L"&3 Zwei.prj"},
                              {1, L"a"},
                              {2, L"b"}}))
        << "an empty file name takes no number";
}

TEST_F(MruMenu, FailedInsertionPassesItsNumberOn) {
    putProjects({L"C:\\A.prj", L"C:\\B.prj", L"C:\\C.prj"});
    fill({{1, L"a"}, {2, L"b"}});
    // The second insertion fails, so B is left out. C then takes its number, its id and its
    // position, which keeps the block free of gaps.
    win_test::failInsertMenu(2);
    NKMruProjects::insertMenuItems(&menu, kFirst);
    EXPECT_EQ(items(),
              (Items{{kFirst, L"&1 A.prj"}, {kFirst + 1, L"&2 C.prj"}, {1, L"a"}, {2, L"b"}}));
}
