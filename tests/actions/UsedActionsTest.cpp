// The used actions: look-ups with the custom buttons as fallback, the rules that hide menu items,
// reading and writing the table, and copies.
#include <memory>

#include "ActionsTestSupport.h"
#include "AfActionManager.h"
#include "NKUsedActions.h"

namespace {

// A host action that gives a fixed verdict and keeps what it was asked with.
class VerdictAction : public AfAction {
  public:
    VerdictAction(const ZString& name, bool verdict) : AfAction(name), m_verdict(verdict) {}

    // The key is noted whatever the verdict, so a test can tell which action was consulted and for
    // which menu item.
    bool isExecutable(AfActionCallingContext& context) override {
        m_askedKey = context.getParameter(ZString(L"MenuAction"));
        m_parentless = context.getParent() == nullptr;
        return m_verdict;
    }

    // Empty stands for not asked; a test that looks at several items clears it before each one.
    ZString m_askedKey;
    bool m_parentless = false;

  private:
    bool m_verdict;
};

// The raw pointer is taken before the move, since the manager owns the action afterwards. It stays
// usable until the actions are removed in TearDown.
VerdictAction* addVerdictAction(const ZString& name, bool verdict) {
    auto action = std::make_unique<VerdictAction>(name, verdict);
    VerdictAction* added = action.get();
    AfActionManager::getInstance()->addAction(std::move(action));
    return added;
}

void addCustomButton(unsigned id, const ZString& action) {
    NKAdditionalToolbarActions::getInstance()->addCustomToolbarData({id, L"", L"", action});
}

// The array starts with a 99 in it: if getAllIds appended instead of replacing, that number would
// turn up in the list and fail the caller's comparison.
std::vector<unsigned> idsOf(NKUsedActions& used) {
    CUIntArray ids;
    ids.Add(99);
    int count = used.getAllIds(ids);
    EXPECT_EQ(count, ids.GetSize());
    std::vector<unsigned> listed;
    for (INT_PTR index = 0; index < ids.GetSize(); ++index) listed.push_back(ids[index]);
    return listed;
}

class UsedActions : public ActionsTest {
  protected:
    // The manager outlives the single test, so its actions must go here or the next test would
    // find them under the same names.
    void TearDown() override {
        AfActionManager::getInstance()->removeAllActions();
        ActionsTest::TearDown();
    }
};

}  // namespace

TEST_F(UsedActions, GetActionLooksUpIdsBelow0xFFFFWithCustomButtonsAsFallback) {
    NKUsedActions used;
    used.setIdAction(1, L"One");
    // An id held with an empty text is still an entry. It blocks the custom button of the same id,
    // and the look-up answers false.
    used.setIdAction(500, L"");
    used.setIdAction(65534, L"Edge /X");
    used.setIdAction(65535, L"Max");
    used.setIdAction(70000, L"Above");
    addCustomButton(500, L"NotAsked");
    addCustomButton(600, L"Custom");
    addCustomButton(65535, L"CustomMax");
    struct Case {
        unsigned id;
        bool found;
        const wchar_t* action;
    };
    // 65534 is the last id looked up. 65535 is refused although both the table and a custom button
    // have it, 600 is found only among the buttons, and 601 is in neither place.
    const Case cases[] = {
        {1, true, L"One"},      {65534, true, L"Edge /X"}, {65535, false, L""},
        {70000, false, L""},    {0xFFFFFFFF, false, L""},  {500, false, L""},
        {600, true, L"Custom"}, {601, false, L""},
    };
    for (const Case& c : cases) {
        // The old text shows that a failed look-up empties its output instead of leaving it alone.
        ZString text = L"stale";
        CString guiText = L"stale";
        EXPECT_EQ(used.getAction(text, c.id), c.found) << c.id;
        // The second overload takes its arguments the other way round and fills a CString; both
        // must agree in result and text.
        EXPECT_EQ(used.getAction(c.id, guiText), c.found) << c.id;
        EXPECT_EQ(text, c.action) << c.id;
        EXPECT_EQ(guiText, c.action) << c.id;
    }
    // The limit applies to look-ups only: the list has 65535 and 70000 too. The ids that exist
    // only as custom buttons, such as 600, are not in it.
    EXPECT_EQ(idsOf(used), (std::vector<unsigned>{1, 500, 65534, 65535, 70000}));

    EXPECT_TRUE(used.writeAllUsedActions());
    // Entries that getAction refuses are written all the same, among them the empty text of 500,
    // so a round through the store does not lose them.
    EXPECT_EQ(contentOf(kUsedActionNode), (NodeContent{{L"1", {L"One"}},
                                                       {L"500", {L""}},
                                                       {L"65534", {L"Edge /X"}},
                                                       {L"65535", {L"Max"}},
                                                       {L"70000", {L"Above"}}}));
}

TEST_F(UsedActions, ActionNameIsTheTextUpToItsFirstBlank) {
    struct Case {
        const wchar_t* action;
        bool found;
        const wchar_t* name;
    };
    // A leading blank ends the name at position 0, so it is empty and the call answers false. Only
    // the blank separates; a tab stays part of the name.
    const Case cases[] = {
        {L"ViewZoom /Step:2 /Fast", true, L"ViewZoom"},
        {L"Plain", true, L"Plain"},
        {L" Leading", false, L""},
        {L"Tab\tSeparated", true, L"Tab\tSeparated"},
        {L"", false, L""},
    };
    NKUsedActions used;
    for (const Case& c : cases) {
        used.setIdAction(7, c.action);
        CString name = L"stale";
        EXPECT_EQ(used.getActionName(7, name), c.found) << ZString(c.action).toUtf8();
        EXPECT_EQ(name, c.name) << ZString(c.action).toUtf8();
    }
}

TEST_F(UsedActions, ShowMenuItemAsksTheRuleAction) {
    // The last item has two values, of which only the first counts: Refuse is asked and hides the
    // item, and Approve is left out.
    store(kHiddenItemNode, {{L"ItemApproved", {L"Approve"}},
                            {L"ItemRefused", {L"Refuse"}},
                            {L"ItemUnknown", {L"NoSuchAction"}},
                            {L"ItemFirstValue", {L"Refuse", L"Approve"}}});
    VerdictAction* approve = addVerdictAction(L"Approve", true);
    VerdictAction* refuse = addVerdictAction(L"Refuse", false);
    NKUsedActions used;
    ASSERT_TRUE(used.readAllUsedActions());
    // The capture begins after the read, so the check at the end sees only what showMenuItem
    // reports.
    TraceCapture trace;
    struct Case {
        const wchar_t* key;
        bool shown;
        VerdictAction* asked;
    };
    // An item without a rule is shown and no action is asked. Keys are compared with case, so
    // itemapproved has no rule. A rule whose action is unknown hides its item.
    const Case cases[] = {
        {L"ItemFree", true, nullptr},     {L"itemapproved", true, nullptr},
        {L"ItemUnknown", false, nullptr}, {L"ItemApproved", true, approve},
        {L"ItemRefused", false, refuse},  {L"ItemFirstValue", false, refuse},
    };
    for (const Case& c : cases) {
        approve->m_askedKey = refuse->m_askedKey = L"";
        EXPECT_EQ(used.showMenuItem(c.key), c.shown) << ZString(c.key).toUtf8();
        // Both actions are checked for each item: the expected one must have received the key, the
        // other must still be empty.
        for (VerdictAction* action : {approve, refuse}) {
            EXPECT_EQ(action->m_askedKey, action == c.asked ? c.key : L"")
                << ZString(c.key).toUtf8();
        }
        if (c.asked) {
            EXPECT_TRUE(c.asked->m_parentless);
        }
    }
    EXPECT_TRUE(trace.of(ZTraceRecord::Kind::Debug).empty()) << "an unknown action is no fault";
}

TEST_F(UsedActions, ReadTakesNumericNamesAndTheFirstValueOnly) {
    // Only plain digits within the range of unsigned are ids. The minus sign rules out -3, and
    // 4294967296 is one more than the largest 32-bit value, 4294967295.
    store(kUsedActionNode, {{L"7", {L"Seven", L"Extra"}},
                            {L"abc", {L"NotAnId"}},
                            {L"-3", {L"Signed"}},
                            {L"4294967296", {L"TooLarge"}},
                            {L"12", {L"Twelve /P"}},
                            // Two names of one id: the one listed last wins.
                            {L"05", {L"Zero five"}},
                            {L"5", {L"Five"}}});
    NKUsedActions used;
    ASSERT_TRUE(used.readAllUsedActions());
    EXPECT_EQ(idsOf(used), (std::vector<unsigned>{5, 7, 12}));
    ZString text;
    EXPECT_TRUE(used.getAction(text, 7));
    EXPECT_EQ(text, L"Seven");
    EXPECT_TRUE(used.getAction(text, 5));
    EXPECT_EQ(text, L"Five");
    unsigned id = 0;
    // Reading also registers the action name as a short text, without its parameters: "Twelve /P"
    // under id 12 is found as Twelve.
    EXPECT_TRUE(NKShortTextManager::getInstance()->getShortTextID(id, L"Twelve", false));
    EXPECT_EQ(id, 12u);
}

TEST_F(UsedActions, ShortTextIdsAreSetInTheOrderTheStoreListsTheNames) {
    // "10" is listed before "9": the plain name comes last and sets its id again.
    store(kUsedActionNode, {{L"9", {L"Zoom"}}, {L"10", {L"Zoom /In"}}});
    NKUsedActions used;
    ASSERT_TRUE(used.readAllUsedActions());
    unsigned id = 0;
    EXPECT_TRUE(NKShortTextManager::getInstance()->getShortTextID(id, L"Zoom", false));
    // Both texts shorten to Zoom. Listed as text, 10 sets the id first and 9 then replaces it; a
    // walk in numeric order would end with 10.
    EXPECT_EQ(id, 9u);
}

TEST_F(UsedActions, WritesOnlyAfterAChangeAndThenOnEveryCall) {
    store(kUsedActionNode, {{L"1", {L"One"}}, {L"2", {L"Two", L"Extra"}}, {L"x", {L"X"}}});
    NKUsedActions used;
    ASSERT_TRUE(used.readAllUsedActions());
    {
        StoreUse use;
        EXPECT_FALSE(used.writeAllUsedActions());
        EXPECT_FALSE(use.touched());
    }
    // Deleting an id that is not held still answers true and marks the table as changed, which is
    // what makes the next write happen.
    EXPECT_TRUE(used.deleteIdAction(99)) << "an absent id";
    EXPECT_TRUE(used.writeAllUsedActions());
    // The write replaces the whole node with what the table holds, so the second value of 2 and
    // the setting x, which the read passed over, disappear.
    EXPECT_EQ(contentOf(kUsedActionNode), (NodeContent{{L"1", {L"One"}}, {L"2", {L"Two"}}}));

    store(kUsedActionNode, {{L"3", {L"Three"}}});
    // A successful write does not clear the change mark, so this call writes again and wipes out
    // the 3 stored in between.
    EXPECT_TRUE(used.writeAllUsedActions()) << "still changed";
    EXPECT_EQ(contentOf(kUsedActionNode), (NodeContent{{L"1", {L"One"}}, {L"2", {L"Two"}}}));

    EXPECT_TRUE(used.deleteIdAction(1));
    EXPECT_TRUE(used.setIdAction(2, L"Second"));
    EXPECT_TRUE(used.writeAllUsedActions());
    EXPECT_EQ(contentOf(kUsedActionNode), (NodeContent{{L"2", {L"Second"}}}));

    // Only a new read ends the changed state; after it the write answers false and leaves the
    // store alone.
    ASSERT_TRUE(used.readAllUsedActions());
    StoreUse use;
    EXPECT_FALSE(used.writeAllUsedActions());
    EXPECT_FALSE(use.touched());
}

TEST_F(UsedActions, AReadDropsWhatWasHeldBefore) {
    store(kUsedActionNode, {{L"1", {L"One"}}});
    store(kHiddenItemNode, {{L"Item", {L"NoSuchAction"}}});
    NKUsedActions used;
    ASSERT_TRUE(used.readAllUsedActions());
    used.setIdAction(9, L"Unsaved");
    ZSettings::deleteSetting(kHiddenItemNode + L".Item");
    NKShortTextManager* shortTexts = NKShortTextManager::getInstance();
    shortTexts->addShortTextID(L"Stale", 3);
    // Taking the short text manager out beforehand shows that the read registers it again.
    AfActionManager::getInstance()->registerShortTextManager(nullptr);

    ASSERT_TRUE(used.readAllUsedActions());
    // Id 9 was set but not written, so the reload discards it without notice. Callers must write
    // before they read again.
    EXPECT_EQ(idsOf(used), std::vector<unsigned>{1});
    EXPECT_TRUE(used.showMenuItem(L"Item")) << "the removed rule is gone";
    unsigned id = 0;
    // The read clears the short texts as well, including those that did not come from the table.
    EXPECT_FALSE(shortTexts->getShortTextID(id, L"Stale", true));
    EXPECT_EQ(AfActionManager::getInstance()->getShortTextManager(), shortTexts);
}

TEST_F(UsedActions, InitReadsOnlyWhileEmpty) {
    NKUsedActions used;
    used.init();
    EXPECT_TRUE(idsOf(used).empty());
    store(kUsedActionNode, {{L"1", {L"One"}}});
    // The first init found nothing stored and left the table empty, so this one reads again. The
    // third finds id 1 held and ignores the new contents of the store.
    used.init();
    EXPECT_EQ(idsOf(used), std::vector<unsigned>{1});
    store(kUsedActionNode, {{L"2", {L"Two"}}});
    used.init();
    EXPECT_EQ(idsOf(used), std::vector<unsigned>{1});
}

TEST_F(UsedActions, CopiesKeepTablesAndFlag) {
    store(kHiddenItemNode, {{L"Item", {L"NoSuchAction"}}});
    NKUsedActions used;
    ASSERT_TRUE(used.readAllUsedActions());
    used.setIdAction(5, L"Five");
    NKUsedActions copy(used);
    NKUsedActions assigned;
    assigned = used;
    // Reading the original again drops its id 5 and its change mark. The copies must keep both,
    // which shows that they share no state with it.
    ASSERT_TRUE(used.readAllUsedActions());

    for (NKUsedActions* other : {&copy, &assigned}) {
        EXPECT_EQ(idsOf(*other), std::vector<unsigned>{5});
        EXPECT_FALSE(other->showMenuItem(L"Item")) << "the rule is copied";
        EXPECT_TRUE(other->writeAllUsedActions()) << "the flag is copied";
    }
    EXPECT_FALSE(used.writeAllUsedActions());
}
