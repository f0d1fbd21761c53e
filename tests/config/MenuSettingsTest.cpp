// The menu settings: the snapshot of the store's menus, its look-ups and its rewrite.
#include <vector>

#include "ConfigTest.h"
#include "NKMenuSettings.h"

namespace {

// Compares NKMenuSettings with a store filled by hand. putMenu writes an id and a module name
// under the Menus node; the settings object reads the node when it is constructed, and its
// look-ups, name list and rewrite work from that snapshot. The order in each test therefore
// matters: what is stored before construction is seen, and what changes afterwards is not.
const ZString kNode(L"STATION.SYSTEM.Menus");

class MenuSettings : public ConfigTest {
  protected:
    static void putMenu(const ZString& name, unsigned id, const ZString& module) {
        putUInt(kNode + L"." + name + L".MenuID", id);
        putStrings(kNode + L"." + name + L".ModuleName", {module});
    }
    static std::vector<ZString> namesOf(const NKMenuSettings& settings) {
        CStringArray names;
        // None of the expected lists holds this entry, so it shows that getMenuNames replaces the
        // contents of the array.
        names.Add(L"left over");
        EXPECT_TRUE(settings.getMenuNames(names));
        std::vector<ZString> all;
        for (INT_PTR i = 0; i < names.GetSize(); ++i) all.push_back(names[i].str());
        return all;
    }
    static void putThreeMenus() {
        putMenu(L"MainMenu", 128, L"NKTools");
        putMenu(L"Zoom", 7, L"Viewer");
        putMenu(L"Datei", 130, L"Station");
    }
};

}  // namespace

TEST_F(MenuSettings, MissingOrEmptyNodeGivesNoMenus) {
    for (bool nodeExists : {false, true}) {
        // The fixture resets the store only around a whole test, so each pass clears what the one
        // before left.
        reset();
        if (nodeExists) {
            putMenu(L"Gone", 1, L"X");
            ZSNodeHandle(kNode).clearNode(true);
        }
        NKMenuSettings settings;
        CString module(L"kept");
        unsigned id = 99;
        EXPECT_FALSE(settings.get(L"Gone", module, id));
        EXPECT_EQ(module, L"kept");
        EXPECT_EQ(id, 99u);
        // Writing an empty snapshot must not bring any menu node into being, which the list of
        // nodes below confirms.
        settings.writeMenuSettings();
        std::list<ZString> nodes;
        ZSettings::getListOfNodes(nodes, ZSNodeHandle(kNode), false);
        EXPECT_TRUE(nodes.empty()) << "node existed: " << nodeExists;
        EXPECT_TRUE(namesOf(settings).empty());
    }
}

TEST_F(MenuSettings, GetAnswersFromTheSnapshotAndLeavesOutputsOnAMiss) {
    putThreeMenus();
    NKMenuSettings settings;
    ZSNodeHandle(kNode).clearNode(true);
    CString module(L"kept");
    unsigned id = 99;
    EXPECT_TRUE(settings.get(L"Zoom", module, id)) << "read when made, not when asked";
    EXPECT_EQ(module, L"Viewer");
    EXPECT_EQ(id, 7u);
    EXPECT_FALSE(settings.get(L"zoom", module, id)) << "names are exact";
    EXPECT_EQ(module, L"Viewer");
    EXPECT_EQ(id, 7u);
}

TEST_F(MenuSettings, NamesComeInCodeUnitOrder) {
    for (const wchar_t* name : {L"\u00C4ndern", L"bearbeiten", L"Zoom", L"Ansicht", L"Datei"})
        putMenu(name, 1, L"M");
    NKMenuSettings settings;
    // Capitals come before small letters, and U+00C4 lies above z (0x7A), so it goes last and not
    // beside A.
    EXPECT_EQ(namesOf(settings),
              (std::vector<ZString>{L"Ansicht", L"Datei", L"Zoom", L"bearbeiten", L"\u00C4ndern"}));
}

TEST_F(MenuSettings, WritingRewritesTheNodeWithTheSnapshot) {
    putThreeMenus();
    const std::string original = saved(kNode);
    NKMenuSettings first;
    NKMenuSettings copied(first);
    NKMenuSettings assigned;
    assigned = first;

    // Stored after the snapshot was taken, so the rewrite has to remove it.
    putMenu(L"Added", 5, L"Later");
    copied.writeMenuSettings();
    EXPECT_EQ(saved(kNode), original) << "a copy writes the menus it copied, nothing else";
    // With the node emptied, all that is written next can only come from the assigned object's own
    // copy.
    ZSNodeHandle(kNode).clearNode(true);
    assigned.writeMenuSettings();
    EXPECT_EQ(saved(kNode), original);
    assigned.writeMenuSettings();
    EXPECT_EQ(saved(kNode), original) << "writing twice gives the same node";
    EXPECT_TRUE(assertions.empty());
}

TEST_F(MenuSettings, NestedNodeIsNoMenuOfItsOwn) {
    // A dotted name addresses a node inside the menu's node; the store holds no dotted names.
    putMenu(L"File", 3, L"Core");
    // This lands in Menus.File.Recent, one level below the nodes that count as menus, and must not
    // disturb the values of File.
    putMenu(L"File.Recent", 4, L"Mru");
    NKMenuSettings settings;
    EXPECT_EQ(namesOf(settings), std::vector<ZString>{L"File"});
    CString module;
    unsigned id = 0;
    EXPECT_TRUE(settings.get(L"File", module, id));
    EXPECT_EQ(module, L"Core");
    EXPECT_EQ(id, 3u);
}
