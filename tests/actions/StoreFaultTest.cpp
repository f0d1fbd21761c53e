// A store failure at each step of every read and write sequence in turn, until one runs clean.
#include <algorithm>
#include <set>
#include <string>

#include "ActionsTestSupport.h"
#include "HeldCatalogue.h"
#include "NKUsedActions.h"
#include "NkActionCategory.h"

namespace {

// These three tables are the starting point of each step: fillStore puts them back, since a step
// may leave its node rewritten or half written.
const NodeContent kUsedActions{{L"1", {L"One"}}, {L"2", {L"Two /P"}}, {L"3", {L"Three"}}};
// Two settings hold three entries, Open, Save and Copy, so a read can stop with some of the
// entries taken and others not.
const NodeContent kCategories{{L"1", {L"Open", L"Save;1001"}}, {L"2", {L"Copy"}}};
// Both rules name an action that is not registered, which makes showMenuItem answer false. An item
// that shows is therefore one whose rule was not read.
const NodeContent kHiddenItems{{L"ItemA", {L"NoSuchAction"}}, {L"ItemB", {L"NoSuchAction"}}};

// What the classes hold, as seen from outside.
struct Held {
    std::map<unsigned, ZString> usedActions;
    std::map<ZString, ZString> categories;
    std::vector<ZString> hiddenItems;
};

// Only the used actions and the hidden items come from the argument. The categories are those of
// the shared instance, so a later reload of that instance changes what the next call reports.
Held heldBy(NKUsedActions& used) {
    Held held;
    held.usedActions = usedActionsHeld(used);
    held.categories = categoriesHeld();
    // The keys are asked in ascending order because the vector overload of isPartOf hands the
    // result to std::includes, which needs sorted ranges.
    for (const wchar_t* key : {L"ItemA", L"ItemB"})
        if (!used.showMenuItem(key)) held.hiddenItems.push_back(key);
    return held;
}

// An entry counts only if key and value both agree, so a key with half its text fails. An empty
// part passes, which is why callers that want a real loss also compare for inequality.
template <class Map>
bool isPartOf(const Map& part, const Map& whole) {
    for (const auto& [key, value] : part) {
        auto found = whole.find(key);
        if (found == whole.end() || found->second != value) return false;
    }
    return true;
}

// Being no template, this overload is preferred for vectors, where the map version would not
// compile for lack of find. Both vectors must be sorted.
bool isPartOf(const std::vector<ZString>& part, const std::vector<ZString>& whole) {
    return std::includes(whole.begin(), whole.end(), part.begin(), part.end());
}

// Arms a failure at step k of what runs next; tells afterwards whether it was reached.
class FaultAt {
  public:
    // The reset comes first so that steps are counted from here and not from earlier use of the
    // store. Counting starts at 1, so k must be at least 1.
    explicit FaultAt(unsigned k) : m_step(k) {
        ZSettingsFaultHook::reset();
        ZSettingsFaultHook::failAt(k);
    }
    // With a sequence of six operations, k = 6 gives 6 >= 6 and was reached, while k = 7 gives 6
    // >= 7 and was not. Ask before anything else uses or resets the hook, as the count is shared.
    bool reached() const { return ZSettingsFaultHook::operationCount() >= m_step; }
    // Disarming on leaving the scope lets the checks that follow read and write a store that works
    // again.
    ~FaultAt() { ZSettingsFaultHook::reset(); }
    // A copy would reset the shared hook when it dies and so disarm the failure while the first
    // object still counts on it.
    FaultAt(const FaultAt&) = delete;
    FaultAt& operator=(const FaultAt&) = delete;

  private:
    unsigned m_step;
};

// A write that stopped early leaves the old node, or settings of the new one, each with all its
// values or (added, not yet set) none.
bool isOldOrPartOfNew(const NodeContent& held, const NodeContent& old, const NodeContent& now) {
    // A partly deleted old node is not accepted: with 1, 2 and 3 stored and 2 and 3 dropped from
    // the new table, a node holding 1 and 2 fails because 2 is not in the new one.
    if (held == old) return true;
    // An empty node passes the loop without a check; it is the state after the old node went and
    // before the first new setting came.
    for (const auto& [name, values] : held) {
        auto written = now.find(name);
        if (written == now.end() || (!values.empty() && values != written->second)) return false;
    }
    return true;
}

// Changes one entry of each table through copies of what a read left and writes them: a table
// that the read cut short is not written, and the trace names its node.
void expectWritesRefusedWhereCutShort(const NKUsedActions& used, bool usedActionsCut,
                                      bool categoriesCut, unsigned k) {
    // Both nodes are noted before the writes, as the caller may come with a store that is not the
    // one fillStore made.
    const NodeContent usedBefore = contentOf(kUsedActionNode);
    const NodeContent categoriesBefore = contentOf(kCategoryNode);
    // Working on copies leaves the caller's objects as the read left them, and also shows that a
    // copy takes over the mark of a read cut short.
    NKUsedActions usedCopy(used);
    usedCopy.setIdAction(9, L"Nine");
    NkActionCategory categoriesCopy(*NkActionCategory::getInstance());
    categoriesCopy.setCategory(L"Zoom", L"View");
    TraceCapture trace;
    EXPECT_EQ(usedCopy.writeAllUsedActions(), !usedActionsCut) << k;
    categoriesCopy.writeAll();
    // The comparison is itself compared with the flag: a refused write must leave the node equal,
    // and a permitted one must make it differ, here by the new id 9.
    EXPECT_EQ(contentOf(kUsedActionNode) == usedBefore, usedActionsCut) << k;
    EXPECT_EQ(contentOf(kCategoryNode) == categoriesBefore, categoriesCut) << k;
    std::vector<ZTraceRecord> reports = trace.of(ZTraceRecord::Kind::Assertion);
    // One assertion is expected for each refused table, so 0, 1 or 2. Stopping here on a mismatch
    // keeps front() and back() off an empty vector.
    ASSERT_EQ(reports.size(), unsigned(usedActionsCut) + unsigned(categoriesCut)) << k;
    // The used actions are written first, so their report is in front and that of the categories
    // at the back. With a single report both calls give the same record.
    if (usedActionsCut) {
        EXPECT_NE(reports.front().text.find(kUsedActionNode), ZString::npos) << k;
    }
    if (categoriesCut) {
        EXPECT_NE(reports.back().text.find(kCategoryNode), ZString::npos) << k;
    }
}

class StoreFaults : public ActionsTest {
  protected:
    void SetUp() override {
        ActionsTest::SetUp();
        fillStore();
    }

    static void fillStore() {
        resetStore();
        store(kUsedActionNode, kUsedActions);
        store(kCategoryNode, kCategories);
        store(kHiddenItemNode, kHiddenItems);
    }

    TraceCapture m_trace;
};

// An upper bound that turns a sequence which reports a failure at each step into a failed test
// instead of an endless loop.
constexpr unsigned kEnoughSteps = 1000;

}  // namespace

TEST_F(StoreFaults, ReadAllUsedActions) {
    NKUsedActions clean;
    // One call fills three tables: the used actions, the categories of the shared instance and the
    // rules for hidden items. The sizes below make sure the yardstick itself is complete.
    ASSERT_TRUE(clean.readAllUsedActions());
    const Held whole = heldBy(clean);
    ASSERT_EQ(whole.usedActions.size(), 3u);
    ASSERT_EQ(whole.categories.size(), 3u);
    ASSERT_EQ(whole.hiddenItems.size(), 2u);

    // Each read is seen cut short with part of its table read.
    std::set<std::string> partlyRead;
    // Step k fails the k-th store operation. The loop ends by the return in the clean branch, at
    // the first k that lies beyond the last operation.
    for (unsigned k = 1; k < kEnoughSteps; ++k) {
        fillStore();
        // Undone only by the reload of the categories.
        NkActionCategory::getInstance()->setCategory(L"Open", L"Edit");
        NKUsedActions used;
        bool result = false;
        bool reached = false;
        {
            // The inner block ends the failure before heldBy and the writes below use the store.
            FaultAt fault(k);
            EXPECT_NO_THROW(result = used.readAllUsedActions()) << k;
            reached = fault.reached();
        }
        Held held = heldBy(used);
        // Even a read that was cut short leaves no pending change, so the write has nothing to do
        // and answers false.
        EXPECT_FALSE(used.writeAllUsedActions()) << "unchanged after a read, k = " << k;
        if (!reached) {
            EXPECT_TRUE(result);
            EXPECT_EQ(held.usedActions, whole.usedActions);
            EXPECT_EQ(held.categories, whole.categories);
            EXPECT_EQ(held.hiddenItems, whole.hiddenItems);
            // The first clean k is one more than the number of operations, so k > 5 asks for at
            // least five of them.
            EXPECT_GT(k, 5u) << "every read runs";
            EXPECT_EQ(partlyRead, (std::set<std::string>{"used", "categories", "hidden"}));
            expectWritesRefusedWhereCutShort(used, false, false, k);
            return;
        }
        EXPECT_FALSE(result) << k;
        EXPECT_TRUE(isPartOf(held.usedActions, whole.usedActions)) << k;
        EXPECT_TRUE(isPartOf(held.categories, whole.categories)) << k;
        EXPECT_TRUE(isPartOf(held.hiddenItems, whole.hiddenItems)) << k;
        // Adding the three comparisons counts the damaged tables. A failure among the categories
        // gives 0 + 1 + 0 = 1; a sum of 2 would mean that it also stopped a later read.
        int incomplete = (held.usedActions != whole.usedActions) +
                         (held.categories != whole.categories) +
                         (held.hiddenItems != whole.hiddenItems);
        EXPECT_EQ(incomplete, 1) << "the other reads still run, k = " << k;
        // Different from the whole but not empty means that the read stopped midway and kept what
        // it had. The clean branch demands that this was seen for each table.
        if (held.usedActions != whole.usedActions && !held.usedActions.empty())
            partlyRead.insert("used");
        if (held.categories != whole.categories && !held.categories.empty())
            partlyRead.insert("categories");
        if (held.hiddenItems != whole.hiddenItems && !held.hiddenItems.empty())
            partlyRead.insert("hidden");
        expectWritesRefusedWhereCutShort(used, held.usedActions != whole.usedActions,
                                         held.categories != whole.categories, k);
    }
    FAIL() << "never ran clean";
}

TEST_F(StoreFaults, ReadAllCategories) {
    NkActionCategory* categories = NkActionCategory::getInstance();
    ASSERT_TRUE(categories->readAll(true));
    const std::map<ZString, ZString> whole = categoriesHeld();
    CStringArray names;
    categories->getCatNames(names);
    const INT_PTR nameCount = names.GetSize();
    // Taken while the read was whole, this copy serves below as the target of an assignment from
    // an instance whose read was cut short.
    const NkActionCategory completelyRead(*categories);

    bool partlyRead = false;
    for (unsigned k = 1; k < kEnoughSteps; ++k) {
        fillStore();
        bool result = false;
        bool reached = false;
        {
            FaultAt fault(k);
            EXPECT_NO_THROW(result = categories->readAll(true)) << k;
            reached = fault.reached();
        }
        std::map<ZString, ZString> held = categoriesHeld();
        categories->getCatNames(names);
        EXPECT_EQ(names.GetSize(), nameCount) << "names come from the resources, k = " << k;
        StoreUse use;
        categories->writeAll();
        // writeAll gives no result to check here, so the use of the store tells whether it tried
        // to write.
        EXPECT_FALSE(use.touched()) << "unchanged after a read, k = " << k;
        if (!reached) {
            EXPECT_TRUE(result);
            EXPECT_EQ(held, whole);
            EXPECT_TRUE(partlyRead) << "what was read before a failure stays";
            categories->setCategory(L"Zoom", L"View");
            categories->writeAll();
            // The new entry lands in the setting named 40, which the starting table lacks, so its
            // presence proves the write.
            EXPECT_EQ(contentOf(kCategoryNode).count(L"40"), 1u) << "written after a whole read";
            return;
        }
        EXPECT_FALSE(result) << k;
        // The Zoom entry put into the shared instance at the end of the previous step must be
        // gone, even when the reload fails at its first operation.
        EXPECT_TRUE(isPartOf(held, whole)) << k;
        EXPECT_NE(held, whole) << k;
        partlyRead = partlyRead || !held.empty();

        NkActionCategory copied(*categories);
        // Starting from a completely read object shows that the assignment brings the mark of the
        // cut-short read along and does not keep the target's own state.
        NkActionCategory assigned(completelyRead);
        assigned = *categories;
        for (NkActionCategory* cutShort : {categories, &copied, &assigned}) {
            // Without a change writeAll would do nothing anyway; the new entry leaves the
            // cut-short read as the reason for the refusal.
            cutShort->setCategory(L"Zoom", L"View");
            TraceCapture trace;
            cutShort->writeAll();
            EXPECT_EQ(contentOf(kCategoryNode), kCategories) << "not written, k = " << k;
            std::vector<ZTraceRecord> reports = trace.of(ZTraceRecord::Kind::Assertion);
            ASSERT_EQ(reports.size(), 1u) << k;
            EXPECT_NE(reports[0].text.find(kCategoryNode), ZString::npos) << k;
        }
    }
    FAIL() << "never ran clean";
}

TEST_F(StoreFaults, WriteAllUsedActions) {
    // Id 1 stays, 2 and 3 are deleted, 5 and 70000 are new, so the write has to drop, keep and add
    // settings.
    const NodeContent written{{L"1", {L"One"}}, {L"5", {L"Five"}}, {L"70000", {L"Big"}}};
    for (unsigned k = 1; k < kEnoughSteps; ++k) {
        fillStore();
        NKUsedActions used;
        // The read happens before the failure is armed, so k counts the operations of the write
        // alone.
        ASSERT_TRUE(used.readAllUsedActions());
        used.deleteIdAction(2);
        used.deleteIdAction(3);
        used.setIdAction(5, L"Five");
        used.setIdAction(70000, L"Big");
        bool result = false;
        bool reached = false;
        {
            FaultAt fault(k);
            EXPECT_NO_THROW(result = used.writeAllUsedActions()) << k;
            reached = fault.reached();
        }
        NodeContent held = contentOf(kUsedActionNode);
        if (!reached) {
            EXPECT_TRUE(result);
            EXPECT_EQ(held, written);
            return;
        }
        EXPECT_FALSE(result) << k;
        EXPECT_TRUE(isOldOrPartOfNew(held, kUsedActions, written)) << k;
        // A failed write keeps the change pending, and repeating it replaces whatever the first
        // attempt left behind.
        EXPECT_TRUE(used.writeAllUsedActions()) << "still changed, k = " << k;
        EXPECT_EQ(contentOf(kUsedActionNode), written) << k;
    }
    FAIL() << "never ran clean";
}

TEST_F(StoreFaults, WriteAllCategories) {
    NkActionCategory* categories = NkActionCategory::getInstance();
    const NodeContent written{
        {L"1", {L"Open", L"Save;1001"}}, {L"2", {L"Copy"}}, {L"40", {L"Zoom"}}};
    for (unsigned k = 1; k < kEnoughSteps; ++k) {
        fillStore();
        ASSERT_TRUE(categories->readAll(true));
        categories->setCategory(L"Zoom", L"View");
        {
            FaultAt fault(k);
            EXPECT_NO_THROW(categories->writeAll()) << k;
            if (!fault.reached()) {
                // The failure is still armed in this block. If the write took six operations and k
                // is 7, the next use of the store would be the seventh and fail.
                ZSettingsFaultHook::reset();
                EXPECT_EQ(contentOf(kCategoryNode), written);
                StoreUse use;
                categories->writeAll();
                // A successful write clears the pending change of the categories, unlike
                // writeAllUsedActions, which goes on writing until the next read.
                EXPECT_FALSE(use.touched()) << "written once";
                return;
            }
        }
        EXPECT_TRUE(isOldOrPartOfNew(contentOf(kCategoryNode), kCategories, written)) << k;
        StoreUse use;
        categories->writeAll();
        EXPECT_TRUE(use.touched()) << "still changed, k = " << k;
        EXPECT_EQ(contentOf(kCategoryNode), written) << k;
    }
    FAIL() << "never ran clean";
}
