// A store failure at each step of every read and write sequence: no exception reaches the
// caller, and no menu, toolbar or recent project is lost.
#include <functional>
#include <optional>

#include "MruTest.h"
#include "NKMenuSettings.h"
#include "NKToolbarsSettings.h"

namespace {

const ZString kMenusNode(L"STATION.SYSTEM.Menus");
const ZString kToolbarsNode(L"STATION.SYSTEM.Toolbars");

class StoreFailure : public MruTest {
  protected:
    static void putMenus() {
        for (const wchar_t* name : {L"Datei", L"Ansicht", L"Zoom"}) {
            putUInt(kMenusNode + L"." + name + L".MenuID", 128);
            putStrings(kMenusNode + L"." + name + L".ModuleName", {name});
        }
    }
    static void putToolbars() {
        for (const wchar_t* name : {L"Standard", L"Zeichnen", L"Format"}) {
            putStrings(kToolbarsNode + L"." + name + L".ModuleName", {name});
            putUInt(kToolbarsNode + L"." + name + L".ToolbarID", 42001);
            putUInt(kToolbarsNode + L"." + name + L".LargeID", 43001);
        }
    }
    // Reads the node with a failure at each step, then writes a copy of the snapshot back: the
    // node must come out as it went in, a cut-short snapshot saying that it left it alone.
    template <class Snapshot, class Write>
    void readThenWrite(void (*put)(), const ZString& node, Write write) {
        put();
        const std::string original = saved(node);
        std::optional<Snapshot> snapshot;
        failAtEachStep([] {}, [&] { snapshot.emplace(); },
                       [&](bool failed) {
                           Snapshot copy(*snapshot);
                           assertions.clear();
                           write(copy);
                           EXPECT_EQ(saved(node), original);
                           EXPECT_EQ(assertions.size(), failed ? 1u : 0u);
                       });
    }
    // Writes a complete snapshot with a failure at each step: the object keeps its content, so a
    // second write restores the node. A failure while the write reads the node first is traced.
    template <class Snapshot, class Write>
    void writeFails(void (*put)(), const ZString& node, Write write) {
        put();
        const std::string original = saved(node);
        Snapshot snapshot;
        ZSettingsFaultHook::reset();
        { Snapshot reading; }
        const unsigned readingSteps = ZSettingsFaultHook::operationCount();
        unsigned step = 0;
        failAtEachStep([] {},
                       [&] {
                           ++step;
                           assertions.clear();
                           write(snapshot);
                       },
                       [&](bool) {
                           EXPECT_EQ(assertions.size(), step <= readingSteps ? 1u : 0u);
                           write(snapshot);
                           EXPECT_EQ(saved(node), original);
                       });
    }
    // A failure at the clearing itself, the first step after the snapshot's own reading: the
    // node keeps everything, also what a snapshot does not know.
    template <class Snapshot, class Write>
    void clearingFails(void (*put)(), const ZString& node, const ZString& unknown, Write write) {
        put();
        putStrings(node + L"." + unknown, {L"kept", L"whole"});
        const std::string original = saved(node);
        Snapshot snapshot;
        ZSettingsFaultHook::reset();
        { Snapshot reading; }
        ZSettingsFaultHook::failAt(ZSettingsFaultHook::operationCount() + 1);
        write(snapshot);
        ZSettingsFaultHook::reset();
        EXPECT_EQ(saved(node), original);
    }
};

}  // namespace

TEST_F(StoreFailure, AFailedClearingLeavesTheNodeWhole) {
    clearingFails<NKMenuSettings>(putMenus, kMenusNode, L"Datei.Caption",
                                  [](const NKMenuSettings& s) { s.writeMenuSettings(); });
    reset();
    clearingFails<NKToolbarsSettings>(
        putToolbars, kToolbarsNode, L"Standard.Caption",
        [](const NKToolbarsSettings& s) { s.writeToolbarSettings(); });
}

TEST_F(StoreFailure, MenuSnapshotsNeverLoseMenus) {
    auto write = [](const NKMenuSettings& settings) { settings.writeMenuSettings(); };
    readThenWrite<NKMenuSettings>(putMenus, kMenusNode, write);
    writeFails<NKMenuSettings>(putMenus, kMenusNode, write);
}

TEST_F(StoreFailure, ToolbarSnapshotsNeverLoseToolbars) {
    auto write = [](const NKToolbarsSettings& settings) { settings.writeToolbarSettings(); };
    readThenWrite<NKToolbarsSettings>(putToolbars, kToolbarsNode, write);
    writeFails<NKToolbarsSettings>(putToolbars, kToolbarsNode, write);
}

TEST_F(StoreFailure, SetProjectLeavesTheOldListOrTheNewOne) {
    struct Case {
        std::vector<ZString> old;  // empty: no list
        std::vector<ZString> updated;
    };
    const Case cases[] = {
        {{}, {L"C:\\N.prj"}},
        {{L"C:\\A.prj$p", L"C:\\N.prj$q", L"C:\\B.prj"},
         {L"C:\\N.prj", L"C:\\A.prj$p", L"C:\\B.prj"}},
    };
    for (const Case& c : cases) {
        bool result = false;
        failAtEachStep(
            [&] {
                reset();
                if (!c.old.empty()) putList(c.old, 3);
            },
            [&] {
                exceptions.clear();
                result = NKMruProjects::setProject(L"C:\\N.prj");
            },
            [&](bool failed) {
                EXPECT_EQ(result, !failed);
                EXPECT_EQ(exceptions.size(), failed ? 1u : 0u) << "the failure is traced";
                EXPECT_EQ(ZSettings::existSetting(kMruKey, true), failed ? !c.old.empty() : true)
                    << "an empty list never stays behind";
                EXPECT_EQ(storedList(), failed ? c.old : c.updated);
            });
    }
}

TEST_F(StoreFailure, ListOperationsEndQuietly) {
    using Paths = std::list<ZString>;
    const std::vector<ZString> list = {L"C:\\A.prj$p1", L"C:\\B.prj$p2", L"C:\\A.prj$p3"};
    std::vector<ZString> pagesSet = list;
    pagesSet[1] = L"C:\\B.prj$n";
    struct Sequence {
        const char* what;
        std::function<bool()> run;  // true: the whole answer came
        std::vector<ZString> storedAfter;
    };
    const Sequence sequences[] = {
        {"getProject",
         [] {
             ZString path;
             return NKMruProjects::getProject(path, 1) && path == L"C:\\B.prj";
         },
         list},
        {"getProjects",
         [] {
             Paths projects;
             NKMruProjects::getProjects(projects);
             return projects == Paths{L"C:\\A.prj", L"C:\\B.prj", L"C:\\A.prj"};
         },
         list},
        {"getPages",
         [] {
             Paths pages;
             return NKMruProjects::getPages(L"c:\\a.prj", pages) && pages == Paths{L"p1", L"p3"};
         },
         list},
        {"setPages", [] { return NKMruProjects::setPages(L"C:\\B.prj", {L"n"}); }, pagesSet},
    };
    for (const Sequence& sequence : sequences) {
        SCOPED_TRACE(sequence.what);
        bool complete = false;
        failAtEachStep(
            [&] {
                reset();
                putList(list, 10);
            },
            [&] {
                exceptions.clear();
                complete = sequence.run();
            },
            [&](bool failed) {
                EXPECT_EQ(complete, !failed);
                EXPECT_EQ(exceptions.size(), failed ? 1u : 0u) << "the failure is traced";
                EXPECT_EQ(storedList(), failed ? list : sequence.storedAfter);
            });
    }
}

TEST_F(StoreFailure, MenuItemsAreInsertedForTheNamesGathered) {
    CMenu menu;
    menu.CreatePopupMenu();
    failAtEachStep(
        [&] {
            reset();
            putList({L"C:\\A.prj", L"C:\\B.prj"}, 10);
            menu.DestroyMenu();
            menu.CreatePopupMenu();
        },
        [&] { NKMruProjects::insertMenuItems(&menu, 7000); },
        [&](bool failed) {
            if (!failed) {
                EXPECT_EQ(menu.GetMenuItemCount(), 2u);
            }
            for (UINT i = 0; i < menu.GetMenuItemCount(); ++i)
                EXPECT_EQ(menu.GetMenuItemID(static_cast<int>(i)), 7000 + i);
        });
}
