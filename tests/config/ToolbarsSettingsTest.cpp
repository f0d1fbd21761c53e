// The toolbar settings: the snapshot of the store's toolbars, names sorted by title, and its
// rewrite.
#include <vector>

#include "CDynLinkLibrary.h"
#include "ConfigTest.h"
#include "NKToolbarsSettings.h"
#include "WinApi.h"

namespace {

const ZString kNode(L"STATION.SYSTEM.Toolbars");

class ToolbarsSettings : public ConfigTest {
  protected:
    static void putToolbar(const ZString& name, unsigned id, unsigned largeId,
                           const ZString& module) {
        putStrings(kNode + L"." + name + L".ModuleName", {module});
        putUInt(kNode + L"." + name + L".ToolbarID", id);
        putUInt(kNode + L"." + name + L".LargeID", largeId);
    }
    static std::vector<ZString> sortedNames(NKToolbarsSettings& settings) {
        std::vector<ZString> names{L"left over"};
        EXPECT_TRUE(settings.getToolbarNames(names));
        return names;
    }
};

struct Lookup {
    bool found;
    ZString module;
    unsigned id;
    unsigned largeId;
};

Lookup lookUp(const NKToolbarsSettings& settings, const ZString& name) {
    Lookup result{false, L"stale", 99, 98};
    result.found = settings.get(name, result.module, result.id, result.largeId);
    return result;
}

}  // namespace

TEST_F(ToolbarsSettings, MissingOrEmptyNodeGivesNoToolbars) {
    for (bool nodeExists : {false, true}) {
        reset();
        if (nodeExists) {
            putToolbar(L"Gone", 1, 2, L"X");
            ZSNodeHandle(kNode).clearNode(true);
        }
        NKToolbarsSettings settings;
        Lookup miss = lookUp(settings, L"Gone");
        EXPECT_FALSE(miss.found);
        EXPECT_EQ(miss.module, L"") << "a miss clears the outputs";
        EXPECT_EQ(miss.id, 0u);
        EXPECT_EQ(miss.largeId, 0u);
        EXPECT_TRUE(sortedNames(settings).empty());
        settings.writeToolbarSettings();
        std::list<ZString> nodes;
        ZSettings::getListOfNodes(nodes, ZSNodeHandle(kNode), false);
        EXPECT_TRUE(nodes.empty()) << "node existed: " << nodeExists;
    }
}

TEST_F(ToolbarsSettings, GetAnswersFromTheSnapshot) {
    putToolbar(L"Standard", 42001, 43001, L"NKTools");
    NKToolbarsSettings settings;
    ZSNodeHandle(kNode).clearNode(true);
    Lookup hit = lookUp(settings, L"Standard");
    EXPECT_TRUE(hit.found);
    EXPECT_EQ(hit.module, L"NKTools");
    EXPECT_EQ(hit.id, 42001u);
    EXPECT_EQ(hit.largeId, 43001u);
    EXPECT_FALSE(lookUp(settings, L"standard").found);
}

TEST_F(ToolbarsSettings, NamesSortByCollatedTitle) {
    struct Toolbar {
        const wchar_t* name;
        unsigned id;  // title in the test resources
    };
    const Toolbar toolbars[] = {
        {L"Draw", 42001},    // "Zeichnen"
        {L"Empty", 42002},   // empty: the name stands in
        {L"View", 42003},    // "Ansicht"
        {L"Format", 42004},  // "Ändern"
        {L"edit", 42999},    // no such string: the name stands in
        {L"None", 0},
    };
    for (const Toolbar& toolbar : toolbars) putToolbar(toolbar.name, toolbar.id, 0, L"M");
    HINSTANCE titles = LoadLibraryW(L"NkTestToolbarRes.dll");
    ASSERT_NE(titles, nullptr);
    NKToolbarsSettings settings;
    {
        CDynLinkLibrary chained(titles, titles);
        EXPECT_EQ(sortedNames(settings),
                  (std::vector<ZString>{L"Format", L"View", L"edit", L"Empty", L"None", L"Draw"}));
    }
    EXPECT_EQ(sortedNames(settings),
              (std::vector<ZString>{L"Draw", L"edit", L"Empty", L"Format", L"None", L"View"}))
        << "outside the chain every name stands for itself";
    FreeLibrary(titles);
}

TEST_F(ToolbarsSettings, WritingRewritesTheNodeWithTheSnapshot) {
    putToolbar(L"Standard", 42001, 43001, L"NKTools");
    putToolbar(L"Zeichnen", 42002, 0, L"Draw");
    const std::string original = saved(kNode);
    NKToolbarsSettings first;
    NKToolbarsSettings copied(first);
    NKToolbarsSettings assigned;
    assigned = first;

    putToolbar(L"Added", 1, 2, L"Later");
    copied.writeToolbarSettings();
    EXPECT_EQ(saved(kNode), original) << "a copy writes the toolbars it copied, nothing else";
    ZSNodeHandle(kNode).clearNode(true);
    assigned.writeToolbarSettings();
    EXPECT_EQ(saved(kNode), original);
    assigned.writeToolbarSettings();
    EXPECT_EQ(saved(kNode), original) << "writing twice gives the same node";
    EXPECT_TRUE(assertions.empty());
}
