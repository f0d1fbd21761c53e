// The recent projects list in the store: the limit, a new head of the list, and the pages of each
// project.
#include "MruTest.h"

namespace {

using Entries = std::vector<ZString>;

// Checks the stored list of recent projects by writing entries and a limit with putList, calling
// NKMruProjects and reading the list back. An entry is a path followed by its pages, each led by a
// $, and paths match without regard to case. The limit governs most calls but not getProject, and
// setProject treats it more generously than the readers do. Loops over cases reset the store
// first, so that no case sees the entries of another.
class MruProjects : public MruTest {};

// path, then the first count of entries.
Entries headedBy(const wchar_t* path, const Entries& entries, std::size_t count) {
    Entries headed{path};
    // count must not exceed the number of entries, or the range would run past their end.
    headed.insert(headed.end(), entries.begin(), entries.begin() + count);
    return headed;
}

}  // namespace

TEST_F(MruProjects, NoListInTheStore) {
    ZString path = L"stale";
    EXPECT_FALSE(NKMruProjects::getProject(path, 0));
    EXPECT_EQ(path, L"");
    // getProjects appends to the caller's list, so this entry stays, whereas getPages below
    // empties its list even when it finds nothing.
    std::list<ZString> projects{L"mine"};
    NKMruProjects::getProjects(projects);
    EXPECT_EQ(projects, std::list<ZString>{L"mine"});
    std::list<ZString> pages{L"stale"};
    EXPECT_FALSE(NKMruProjects::getPages(L"P", pages));
    EXPECT_TRUE(pages.empty());
    EXPECT_FALSE(NKMruProjects::setPages(L"P", {L"A"}));
    EXPECT_FALSE(ZSettings::existSetting(kMruKey, true));

    // Recording starts here so that the count below covers setProject and not the earlier reads.
    ZSettingsFaultHook::recordKeys(true);
    EXPECT_TRUE(NKMruProjects::setProject(L"C:\\prj\\New.prj"));
    EXPECT_EQ(storedList(), Entries{L"C:\\prj\\New.prj"});
    EXPECT_EQ(ZSettingsFaultHook::operationsOn(kLimitKey), 0u) << "the limit is not read";
}

// Older entries are dropped when they begin with the new path: C:\PRJ\A.prj.bak goes because it
// starts with C:\Prj\A.prj, while C:\prj\A is shorter and stays.
TEST_F(MruProjects, SetProjectPutsTheBarePathFirst) {
    struct Case {
        const char* what;
        int limit;
        Entries stored;
        const wchar_t* path;
        Entries expected;
    };
    const Entries twelve = twelveEntries();
    // The new path counts toward the limit, so limit 3 keeps two older entries. The first entry
    // examined is handled before the limit is tested, so limits 0 and 1 still keep A. If that
    // first entry is the path itself, as N$p is, it is dropped and limit 1 then ends the list
    // before A.
    const Case cases[] = {
        {"moved to the front, pages dropped",
         5,
         {L"A", L"B$p1$p2", L"C"},
         L"B",
         {L"B", L"A", L"C"}},
        {"entries beginning with the path, ignoring case",
         5,
         {L"c:\\prj\\a.prj$x", L"D", L"C:\\PRJ\\A.prj.bak", L"C:\\prj\\A"},
         L"C:\\Prj\\A.prj",
         {L"C:\\Prj\\A.prj", L"D", L"C:\\prj\\A"}},
        {"full list", 3, {L"A", L"B", L"C"}, L"N", {L"N", L"A", L"B"}},
        {"limit 0 still takes the first older entry", 0, {L"A", L"B"}, L"N", {L"N", L"A"}},
        {"limit 1 still takes the first older entry", 1, {L"A", L"B"}, L"N", {L"N", L"A"}},
        {"limit 1, the path examined first", 1, {L"N$p", L"A"}, L"N", {L"N"}},
        {"missing limit acts as 0", kNoLimit, {L"A", L"B"}, L"N", {L"N", L"A"}},
        {"limit 10", 10, twelve, L"N", headedBy(L"N", twelve, 9)},
        {"limit 25 acts as 10", 25, twelve, L"N", headedBy(L"N", twelve, 9)},
    };
    for (const Case& c : cases) {
        reset();
        putList(c.stored, c.limit);
        EXPECT_TRUE(NKMruProjects::setProject(c.path)) << c.what;
        EXPECT_EQ(storedList(), c.expected) << c.what;
    }
}

TEST_F(MruProjects, AListStoredAsNumbersIsMadeAnewAsText) {
    putUInt(kLimitKey, 5);
    // This puts a number under the key of the list. setProject has to replace the setting by one
    // of text and keeps the 7 as an older entry.
    putUInt(kMruKey, 7);
    EXPECT_TRUE(NKMruProjects::setProject(L"C:\\A.prj"));
    EXPECT_EQ(storedList(), (Entries{L"C:\\A.prj", L"7"}));
    EXPECT_TRUE(NKMruProjects::setProject(L"C:\\B.prj"));
    EXPECT_EQ(storedList(), (Entries{L"C:\\B.prj", L"C:\\A.prj", L"7"}));
}

TEST_F(MruProjects, ReadingStopsAtTheLimit) {
    struct Case {
        int limit;
        std::size_t shown;
    };
    // Readers stop at 10 even for limit 25, and a missing limit shows nothing.
    const Case cases[] = {{0, 0}, {1, 1}, {3, 3}, {10, 10}, {25, 10}, {kNoLimit, 0}};
    const Entries twelve = twelveEntries();
    for (const Case& c : cases) {
        reset();
        putList(twelve, c.limit);
        std::list<ZString> projects{L"mine"};
        NKMruProjects::getProjects(projects);
        EXPECT_EQ(Entries(projects.begin(), projects.end()), headedBy(L"mine", twelve, c.shown))
            << c.limit;
        std::list<ZString> pages;
        // twelve[2] is the third entry, so it is in reach only when at least three are shown.
        // setPages goes first and leaves getPages a page to find.
        EXPECT_EQ(NKMruProjects::setPages(twelve[2], {L"A"}), c.shown > 2) << c.limit;
        EXPECT_EQ(NKMruProjects::getPages(twelve[2], pages), c.shown > 2) << c.limit;
    }
}

TEST_F(MruProjects, GetProjectIgnoresTheLimit) {
    // With limit 1 the entries at 2 and 3 are still found. The entry without a path is reported as
    // not found but keeps its index, so later ones do not move up.
    putList({L"C:\\A.prj$p1", L"$only a page", L"C:\\B.prj", L"C:\\C.prj"}, 1);
    struct Case {
        unsigned index;
        bool found;
        const wchar_t* path;
    };
    const Case cases[] = {
        {0, true, L"C:\\A.prj"}, {1, false, L""}, {2, true, L"C:\\B.prj"},
        {3, true, L"C:\\C.prj"}, {4, false, L""}, {100, false, L""},
    };
    for (const Case& c : cases) {
        ZString path = L"stale";
        EXPECT_EQ(NKMruProjects::getProject(path, c.index), c.found) << c.index;
        EXPECT_EQ(path, c.path) << c.index;
    }
}

TEST_F(MruProjects, GetProjectsKeepsTheEmptyPathOfAnEntryOfPagesAlone) {
    putList({L"$page", L"C:\\A.prj"}, 10);
    std::list<ZString> projects;
    NKMruProjects::getProjects(projects);
    // getProject calls such an entry not found, but here it stays in the list as an empty path.
    EXPECT_EQ(projects, (std::list<ZString>{L"", L"C:\\A.prj"}));
}

TEST_F(MruProjects, GetPagesCollectsEveryMatchingEntry) {
    struct Case {
        Entries stored;
        const wchar_t* path;
        std::list<ZString> pages;
        int limit = 10;
    };
    // Empty pages are skipped, so P$$A gives A alone. The whole path must match, so Pa$Y is not
    // taken for P, unlike the prefix match of setProject. In the last case limit 2 ends the search
    // before P$B.
    const Case cases[] = {
        {{L"P$$A"}, L"P", {L"A"}},
        {{L"p$A", L"Q$X", L"P$B$C", L"Pa$Y"}, L"P", {L"A", L"B", L"C"}},
        {{L"P", L"P$"}, L"P", {}},
        {{L"Q$X"}, L"P", {}},
        {{L"P$A", L"Q", L"P$B"}, L"P", {L"A"}, 2},
    };
    for (const Case& c : cases) {
        reset();
        putList(c.stored, c.limit);
        std::list<ZString> pages{L"stale"};
        EXPECT_EQ(NKMruProjects::getPages(c.path, pages), !c.pages.empty()) << c.stored[0].toUtf8();
        EXPECT_EQ(pages, c.pages) << c.stored[0].toUtf8();
    }
}

TEST_F(MruProjects, SetPagesRewritesTheFirstMatchingEntry) {
    struct Case {
        std::list<ZString> pages;
        Entries expected;
    };
    const Case cases[] = {
        {{}, {L"Q", L"C:\\X.prj", L"c:\\x.PRJ$other"}},
        {{L"p1", L"", L"p2"}, {L"Q", L"C:\\X.prj$p1$$p2", L"c:\\x.PRJ$other"}},
    };
    for (const Case& c : cases) {
        reset();
        // Two entries match, but only the first is rewritten, and it also takes on the spelling of
        // the path passed in. An empty page is written as $$, although getPages would skip it.
        putList({L"Q", L"c:\\x.prj$old", L"c:\\x.PRJ$other"}, 10);
        EXPECT_TRUE(NKMruProjects::setPages(L"C:\\X.prj", c.pages));
        EXPECT_EQ(storedList(), c.expected);
    }
    // This works on the list the last case left behind: an unknown path is refused and adds no
    // entry.
    EXPECT_FALSE(NKMruProjects::setPages(L"C:\\Y.prj", {L"p"}));
    EXPECT_EQ(storedList(), cases[1].expected);
}
