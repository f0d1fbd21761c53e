// The action categories: names from the library's resources, the stored value forms, assignments,
// writing back and copies.
#include <set>

#include "ActionsTestSupport.h"
#include "AfxModuleState.h"
#include "NkActionCategory.h"

namespace {

NkActionCategory& categories() {
    return *NkActionCategory::getInstance();
}

std::vector<CString> namesOf(const CStringArray& array) {
    std::vector<CString> names;
    for (INT_PTR index = 0; index < array.GetSize(); ++index) names.push_back(array[index]);
    return names;
}

std::vector<CString> actionsOf(const CString& category) {
    std::vector<CString> actions;
    categories().getActions(category, actions);
    return actions;
}

struct ShortTextId {
    bool found;
    unsigned id;
};

ShortTextId shortTextIdOf(const ZString& action) {
    unsigned id = 0;
    bool found = NKShortTextManager::getInstance()->getShortTextID(id, action, true);
    return {found, id};
}

// A copy made before anything read the catalogue: it knows no category names.
const NkActionCategory kUnread(*NkActionCategory::getInstance());

class ActionCategory : public ActionsTest {
  protected:
    static void readFrom(const NodeContent& content) {
        store(kCategoryNode, content);
        ASSERT_TRUE(categories().readAll(true));
    }
};

}  // namespace

TEST_F(ActionCategory, CategoryNamesAreTheTrimmedResourcesOfTheLibrary) {
    HINSTANCE before = AfxGetResourceHandle();
    ASSERT_TRUE(categories().readAll(true));
    EXPECT_EQ(AfxGetResourceHandle(), before);

    CStringArray names, allNames;
    names.Add(L"stale");
    categories().getCatNames(names);
    categories().getAllCatNames(allNames);
    std::vector<CString> listed = namesOf(names);
    EXPECT_EQ(listed, namesOf(allNames));
    // 33 strings: one is blank and two spell "View".
    EXPECT_EQ(listed.size(), 31u);
    for (std::size_t index = 1; index < listed.size(); ++index)
        EXPECT_LT(listed[index - 1].Compare(listed[index]), 0);

    std::vector<ZMultiLangString> texts(1, ZMultiLangString(1));
    categories().getCatNamesAsMls(texts);
    ASSERT_EQ(texts.size(), listed.size());
    std::map<ZString, unsigned> idOfName;
    for (std::size_t index = 0; index < texts.size(); ++index) {
        EXPECT_EQ(texts[index].getModuleName(0), L"NKTools");
        idOfName[listed[index].str()] = texts[index].getResId(0);
    }
    EXPECT_EQ(idOfName[L"File"], 1u);
    EXPECT_EQ(idOfName[L"Tools"], 17u) << "stored trimmed";
    EXPECT_EQ(idOfName[L"View"], 40u) << "the later id wins";
    EXPECT_EQ(idOfName[L"Miscellaneous"], 70u);
    EXPECT_EQ(texts.front().getText(), listed.front().str());
}

TEST_F(ActionCategory, StoredValueForms) {
    struct Case {
        const wchar_t* value;
        const wchar_t* action;
        ShortTextId shortText;
    };
    const Case cases[] = {
        {L"Plain", L"Plain", {false, 0}},
        {L"WithId;12", L"WithId", {true, 12}},
        {L"WithText;abc", L"WithText", {false, 0}},
        {L"WithBlank; 12", L"WithBlank", {false, 0}},
        {L"NoId;", L"NoId", {false, 0}},
        {L"a;b;c", L"a;b;c", {false, 0}},
        // The later value of one action wins.
        {L"Later;5", L"Later", {true, 7}},
        {L"Later;7", L"Later", {true, 7}},
        // No action name: skipped.
        {L";12", nullptr, {false, 0}},
    };
    std::vector<ZString> values;
    std::set<ZString> named;
    for (const Case& c : cases) {
        values.push_back(c.value);
        if (c.action) named.insert(c.action);
    }
    readFrom({{L"1", values}});
    for (const Case& c : cases) {
        if (!c.action) continue;
        EXPECT_EQ(categories().getCategory(c.action), L"File") << ZString(c.value).toUtf8();
        ShortTextId shortText = shortTextIdOf(c.action);
        EXPECT_EQ(shortText.found, c.shortText.found) << ZString(c.value).toUtf8();
        EXPECT_EQ(shortText.id, c.shortText.id) << ZString(c.value).toUtf8();
    }
    EXPECT_EQ(categories().getCategory(L""), L"") << "no action without a name";
    EXPECT_EQ(actionsOf(L"File").size(), named.size());
}

TEST_F(ActionCategory, SettingNamesAndTheCategoryTheyGive) {
    readFrom({
        {L"abc", {L"NotANumber"}},
        {L"+3", {L"Signed"}},
        {L"26", {L"NoString"}},
        {L"41", {L"BlankString"}},
        {L"2", {L"Twice"}},
        {L"10", {L"Twice"}},
    });
    struct Case {
        const wchar_t* action;
        const wchar_t* category;
    };
    const Case cases[] = {
        {L"NotANumber", L""},
        {L"Signed", L""},
        {L"NoString", L""},
        {L"BlankString", L""},
        // Settings are listed "10" before "2": the one read last wins.
        {L"Twice", L"Edit"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(categories().getCategory(c.action), c.category) << ZString(c.action).toUtf8();
    EXPECT_EQ(actionsOf(L""), (std::vector<CString>{L"BlankString", L"NoString"}));
}

TEST_F(ActionCategory, ReloadOnlyWhenForcedOrEmpty) {
    readFrom({{L"1", {L"Open"}}});
    categories().setCategory(L"Open", L"Edit");
    EXPECT_TRUE(categories().readAll(false));
    EXPECT_EQ(categories().getCategory(L"Open"), L"Edit") << "a filled table is kept";
    EXPECT_TRUE(categories().readAll(true));
    EXPECT_EQ(categories().getCategory(L"Open"), L"File") << "unsaved changes are dropped";

    resetStore();
    EXPECT_TRUE(categories().readAll(true));
    EXPECT_EQ(categories().getCategory(L"Open"), L"");
    CStringArray names;
    categories().getCatNames(names);
    EXPECT_EQ(names.GetSize(), 31) << "the resources alone";

    store(kCategoryNode, {{L"1", {L"Open"}}});
    EXPECT_TRUE(categories().readAll(false));
    EXPECT_EQ(categories().getCategory(L"Open"), L"File") << "an empty table is read";
}

TEST_F(ActionCategory, SetCategory) {
    struct Case {
        const wchar_t* action;
        const wchar_t* category;
        const wchar_t* result;
        bool listedWithoutCategory;
        bool modified;
        bool traced = false;
    };
    const Case cases[] = {
        {L"Open", L" \tFile  ", L"File", false, false},
        {L"Open", L"Edit ", L"Edit", false, true},
        {L"Open", L"  ", L"", false, true},
        {L"Open", L"file", L"file", false, true},
        {L"Absent", L"", L"", true, false},
        {L"Absent", L"  View", L"View", false, true},
        // Stored as "Calc;1001", it would read back as "Calc" with a short-text id.
        {L"Calc;1001", L"File", L"", false, false, true},
    };
    for (const Case& c : cases) {
        const std::string name = ZString(c.action).toUtf8() + " <" + ZString(c.category).toUtf8();
        readFrom({{L"1", {L"Open"}}});
        {
            TraceCapture trace;
            categories().setCategory(c.action, c.category);
            EXPECT_EQ(trace.of(ZTraceRecord::Kind::Assertion).size(), c.traced ? 1u : 0u) << name;
        }
        EXPECT_EQ(categories().getCategory(c.action), c.result) << name;
        std::vector<CString> uncategorised = actionsOf(L"");
        EXPECT_EQ(uncategorised.size() == 1 && uncategorised[0] == c.action,
                  c.listedWithoutCategory)
            << name;
        TraceCapture unknownCategory;
        StoreUse use;
        categories().writeAll();
        EXPECT_EQ(use.touched(), c.modified) << name;
        EXPECT_EQ(contentOf(kCategoryNode).count(L""), 0u) << name;
    }
}

TEST_F(ActionCategory, GetActionsMatchesExactly) {
    // Action names differ by case too.
    readFrom({{L"1", {L"Save", L"Open"}}, {L"2", {L"open", L"Copy"}}});
    struct Case {
        const wchar_t* category;
        std::vector<CString> actions;
    };
    const Case cases[] = {
        {L"File", {L"Open", L"Save"}},
        {L"file", {}},
        {L" File", {}},
        {L"Edit", {L"Copy", L"open"}},
    };
    for (const Case& c : cases) {
        CStringArray array;
        array.Add(L"stale");
        std::vector<CString> vector{L"stale"};
        vector.reserve(64);
        EXPECT_EQ(categories().getActions(c.category, array), c.actions.size());
        EXPECT_EQ(categories().getActions(c.category, vector), c.actions.size());
        EXPECT_LT(vector.capacity(), 64u) << "the old storage is released";
        EXPECT_EQ(namesOf(array), c.actions) << ZString(c.category).toUtf8();
        EXPECT_EQ(vector, c.actions) << ZString(c.category).toUtf8();
    }
}

TEST_F(ActionCategory, NamesMatchByTheirWholeTextPastANul) {
    readFrom({{L"1", {L"Open"}}});
    const CString longer(L"File\0x", 6);
    EXPECT_TRUE(actionsOf(longer).empty());
    categories().setCategory(L"Open", longer);
    EXPECT_EQ(categories().getCategory(L"Open").str(), longer.str());
    EXPECT_TRUE(actionsOf(L"File").empty());
}

TEST_F(ActionCategory, ActionNamesComeBackWholeFromTheStore) {
    const CString pastNul(L"Open\0Extra", 10);
    // In UTF-16 order U+1F600 (D83D DE00) comes before U+FFFD.
    const CString abovePlane(L"Zoom\U0001F600"), inPlane(L"Zoom\uFFFD");
    readFrom({{L"1", {L"Open"}}});
    categories().setCategory(pastNul, L"Edit");
    categories().setCategory(abovePlane, L"View");
    categories().setCategory(inPlane, L"View");
    categories().writeAll();
    ASSERT_TRUE(categories().readAll(true));
    EXPECT_EQ(categories().getCategory(L"Open"), L"File");
    EXPECT_EQ(categories().getCategory(pastNul), L"Edit");
    EXPECT_EQ(categories().getCategory(L"Zoom\U0001F600"), L"View");
    std::vector<CString> edited = actionsOf(L"Edit");
    ASSERT_EQ(edited.size(), 1u);
    EXPECT_EQ(edited[0].str(), pastNul.str());
    EXPECT_EQ(actionsOf(L"View"), (std::vector<CString>{abovePlane, inPlane}));
}

TEST_F(ActionCategory, WriteAllStoresOneSettingPerCategoryWithActions) {
    readFrom({{L"5", {L"Stale"}}});
    const struct {
        const wchar_t* action;
        const wchar_t* category;
    } assignments[] = {
        {L"Zeta", L"File"},    {L"Alpha", L"File"}, {L"WithId", L"File"},
        {L"Chain", L"Edit"},   {L"Zero", L"Edit"},  {L"Mid", L"Edit"},
        {L"Lost", L"Nowhere"}, {L"Stale", L"  "},   {L"Uncategorised", L""},
    };
    for (const auto& assignment : assignments)
        categories().setCategory(assignment.action, assignment.category);
    NKShortTextManager* shortTexts = NKShortTextManager::getInstance();
    shortTexts->addShortTextID(L"WithId", 12);
    shortTexts->addShortTextID(L"Chain", 35500);
    shortTexts->addShortTextID(L"Zero", 0);

    TraceCapture trace;
    categories().writeAll();
    NodeContent expected{{L"1", {L"Alpha", L"WithId;12", L"Zeta"}},
                         {L"2", {L"Chain", L"Mid", L"Zero"}}};
    EXPECT_EQ(contentOf(kCategoryNode), expected);
    std::vector<ZTraceRecord> reports = trace.of(ZTraceRecord::Kind::Assertion);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].file, "NkActionCategory");
    EXPECT_NE(reports[0].text.find(L"Lost"), ZString::npos);

    StoreUse use;
    categories().writeAll();
    EXPECT_FALSE(use.touched()) << "written once";
}

TEST_F(ActionCategory, CopiesKeepBothTablesAndTheFlag) {
    readFrom({{L"1", {L"Open"}}});
    categories().setCategory(L"Open", L"Edit");
    NkActionCategory copy(categories());
    ASSERT_TRUE(categories().readAll(true));
    EXPECT_EQ(copy.getCategory(L"Open"), L"Edit");
    CStringArray copied, original;
    copy.getCatNames(copied);
    categories().getCatNames(original);
    EXPECT_EQ(namesOf(copied), namesOf(original));

    NkActionCategory assigned(kUnread);
    assigned = categories();
    EXPECT_EQ(assigned.getCategory(L"Open"), L"File");
    CStringArray assignedNames;
    assigned.getCatNames(assignedNames);
    EXPECT_EQ(namesOf(assignedNames), namesOf(original));
    StoreUse unchanged;
    assigned.writeAll();
    EXPECT_FALSE(unchanged.touched());

    StoreUse changed;
    copy.writeAll();
    EXPECT_TRUE(changed.touched());
    EXPECT_EQ(contentOf(kCategoryNode), (NodeContent{{L"2", {L"Open"}}}));
}
