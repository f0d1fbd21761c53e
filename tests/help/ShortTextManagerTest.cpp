// The short text manager: action strings reduced to keys, id ranges, texts from resources, and the
// caption of the current window.
#include <gtest/gtest.h>

#include "AfActionManager.h"
#include "Afx.h"
#include "GfDialogManager.h"
#include "GfWind.h"
#include "NKShortTextManager.h"

namespace {

// The used actions reach the manager's protected members; so do these tests.
struct UsedActionsAccess : NKShortTextManager {
    static void clearAll() { (NKShortTextManager::getInstance()->*&UsedActionsAccess::clear)(); }
    static void setAction(const ZString& action, unsigned id) {
        (NKShortTextManager::getInstance()->*&UsedActionsAccess::setShortTextID)(action, id);
    }
};

NKShortTextManager& manager() {
    return *NKShortTextManager::getInstance();
}

struct Stored {
    bool found;
    unsigned id;
};

Stored idOf(const ZString& key, bool all) {
    unsigned id = 12345;
    bool found = manager().getShortTextID(id, key, all);
    return {found, id};
}

class ShortTextManager : public ::testing::Test {
  protected:
    void SetUp() override { UsedActionsAccess::clearAll(); }
};

}  // namespace

TEST_F(ShortTextManager, ActionStringsReduceToTheirActionName) {
    struct Case {
        const wchar_t* action;
        const wchar_t* key;
    };
    const Case cases[] = {
        {L"FileOpen", L"FileOpen"},
        {L"EditCopy /Mode:1", L"EditCopy"},
        {L"ViewZoom  \t/Step:2 /Fast", L"ViewZoom"},
        {L"XGedStartInteractionAction /Name:Draw /Mode:2", L"Draw"},
        {L"XGedStartInteractionAction", L"XGedStartInteractionAction"},
        {L"xgedstartinteractionaction /Name:Line", L"xgedstartinteractionaction"},
        {L"XGedStartInteractionActio /Name:Arc", L"XGedStartInteractionActio"},
    };
    unsigned id = 100;
    for (const Case& c : cases) {
        UsedActionsAccess::setAction(c.action, ++id);
        EXPECT_EQ(idOf(c.key, true).id, id) << ZString(c.action).toUtf8();
    }
    UsedActionsAccess::setAction(L"", 1);
    EXPECT_FALSE(idOf(L"", true).found) << "the empty key is stored, but never found";
    EXPECT_EQ(idOf(L"", true).id, 0u);
}

TEST_F(ShortTextManager, CollidingActionStringsLoseTheirShortText) {
    UsedActionsAccess::setAction(L"SomeAction /A", 500);
    UsedActionsAccess::setAction(L"SomeAction /B", 501);
    EXPECT_FALSE(idOf(L"SomeAction", false).found);
    Stored all = idOf(L"SomeAction", true);
    EXPECT_TRUE(all.found);
    EXPECT_EQ(all.id, 0u);

    UsedActionsAccess::setAction(L"SomeAction", 502);
    EXPECT_EQ(idOf(L"SomeAction", false).id, 502u) << "a string without / sets the id again";
    UsedActionsAccess::setAction(L"Other /A", 600);
    UsedActionsAccess::setAction(L"Other /B", 601);
    manager().addShortTextID(L"Other", 602);
    EXPECT_EQ(idOf(L"Other", false).id, 602u);
}

TEST_F(ShortTextManager, IdRangesWithAndWithoutAll) {
    struct Case {
        unsigned stored;
        Stored withoutAll;
        Stored withAll;
    };
    const Case cases[] = {
        {0, {false, 0}, {true, 0}},
        {1, {true, 1}, {true, 1}},
        {35000, {true, 35000}, {true, 35000}},
        {35001, {false, 0}, {true, 35001}},
        {38999, {false, 0}, {true, 38999}},
        {39000, {true, 39000}, {true, 39000}},
    };
    for (const Case& c : cases) {
        manager().addShortTextID(L"Key", c.stored);
        Stored without = idOf(L"Key", false), with = idOf(L"Key", true);
        EXPECT_EQ(without.found, c.withoutAll.found) << c.stored;
        EXPECT_EQ(without.id, c.withoutAll.id) << c.stored;
        EXPECT_EQ(with.found, c.withAll.found) << c.stored;
        EXPECT_EQ(with.id, c.withAll.id) << c.stored;
    }
    EXPECT_FALSE(idOf(L"Unknown", true).found);
    EXPECT_EQ(idOf(L"Unknown", true).id, 0u);
}

TEST_F(ShortTextManager, ShortTextIsTheSecondLineOfTheResource) {
    struct Case {
        unsigned id;
        bool found;
        const wchar_t* text;
    };
    const Case cases[] = {
        {1, true, L"File"},             // no line feed: whole
        {32771, true, L"New Project"},  // one line feed
        {32790, true, L"Draw"},         // two: between the first two
        {41, true, L"   "},             // white space is text
        {9999, false, L""},             // no such string: empty, whatever came in
    };
    for (const Case& c : cases) {
        manager().addShortTextID(L"Key", c.id);
        ZString text = L"incoming";
        EXPECT_EQ(manager().getShortText(text, L"Key"), c.found) << c.id;
        EXPECT_EQ(text, c.text) << c.id;
    }
}

TEST_F(ShortTextManager, IdZeroAndUnknownKeysKeepTheIncomingText) {
    manager().addShortTextID(L"NoText", 0);
    ZString text = L"kept";
    EXPECT_TRUE(manager().getShortText(text, L"NoText"));
    EXPECT_EQ(text, L"kept");
    ZString empty;
    EXPECT_FALSE(manager().getShortText(empty, L"NoText"));
    EXPECT_FALSE(manager().getShortText(text, L"Unknown"));
    EXPECT_FALSE(manager().getShortText(text, L""));
    EXPECT_EQ(text, L"kept");
}

TEST_F(ShortTextManager, ChainIdsLoadThroughMfc) {
    HINSTANCE strings = LoadLibraryW(L"NkTestRes.dll");
    ASSERT_NE(strings, nullptr);
    ZString text;
    manager().addShortTextID(L"Chained", 35001);
    EXPECT_FALSE(manager().getShortText(text, L"Chained")) << "not in the chain yet";
    {
        CDynLinkLibrary chained(strings, strings);
        EXPECT_TRUE(manager().getShortText(text, L"Chained"));
        EXPECT_EQ(text, L"Chain short text");
        manager().addShortTextID(L"Missing", 35002);
        ZString missing = L"incoming";
        EXPECT_FALSE(manager().getShortText(missing, L"Missing"))
            << "an id of the chain's range that no module of the chain has";
        EXPECT_EQ(missing, L"");
        manager().addShortTextID(L"Chained", 10);
        EXPECT_TRUE(manager().getShortText(text, L"Chained"));
        EXPECT_EQ(text, L"Analysis")
            << "other ids come from the library's resource module, not the chain";
    }
    FreeLibrary(strings);
}

TEST_F(ShortTextManager, ClearRegistersWithTheActionManager) {
    AfActionManager::getInstance()->registerShortTextManager(nullptr);
    manager().addShortTextID(L"Key", 1);
    UsedActionsAccess::clearAll();
    EXPECT_EQ(AfActionManager::getInstance()->getShortTextManager(), &manager());
    EXPECT_FALSE(idOf(L"Key", true).found);
    { NKShortTextManager copy(manager()); }
    EXPECT_EQ(AfActionManager::getInstance()->getShortTextManager(), &manager())
        << "a copy's end leaves the instance registered";
}

TEST(CurrentWindowText, ComesFromTheLastWindowTheMainFrameOrTheApplication) {
    CWinApp app(L"Engineering Desk");
    GfDialogManager* dialogs = GfDialogManager::instance();
    ZString text;

    manager().getCurrentWindowText(text, nullptr);
    EXPECT_EQ(text, L"Engineering Desk");

    CFrameWnd main;
    main.Create(nullptr, L"Bridge.prj - Engineering Desk", WS_VISIBLE, RECT{}, nullptr, 0);
    app.m_pMainWnd = &main;
    text.makeEmpty();
    manager().getCurrentWindowText(text, nullptr);
    EXPECT_EQ(text, L"Bridge.prj - Engineering Desk");

    GfWind<CWnd> dialog;
    dialog.Create(nullptr, L"Section properties", 0, RECT{}, nullptr, 0);
    dialogs->setLastWind(&dialog);
    text.makeEmpty();
    manager().getCurrentWindowText(text, nullptr);
    EXPECT_EQ(text, L"Bridge.prj - Engineering Desk") << "a hidden last window does not count";
    dialog.ShowWindow(SW_SHOW);
    text.makeEmpty();
    manager().getCurrentWindowText(text, nullptr);
    EXPECT_EQ(text, L"Section properties");

    dialogs->setLastWind(nullptr);
    app.m_pMainWnd = nullptr;
    app.m_pszAppName = L"";
    text = L"incoming";
    manager().getCurrentWindowText(text, nullptr);
    EXPECT_EQ(text, L"incoming");
}
