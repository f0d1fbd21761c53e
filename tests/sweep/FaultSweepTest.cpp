// Every operation of the library that uses the settings store, run with a store failure at each
// of its steps in turn (once), then on each key it uses (lasting). After each run: only help
// requests and the module start pass the failure on; the store holds what the operation
// promises; the operation's results say what it got; a later run without failures stores what a
// clean run stores.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <iostream>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "AfInterfaceRegistrator.h"
#include "Afx.h"
#include "CMenu.h"
#include "CUIntArray.h"
#include "HeldCatalogue.h"
#include "INKCallHelp.h"
#include "NKAdditionalToolbarActions.h"
#include "NKHelp.h"
#include "NKMenuSettings.h"
#include "NKMruProjects.h"
#include "NKShortTextManager.h"
#include "NKToolbarsSettings.h"
#include "NKUsedActions.h"
#include "NkActionCategory.h"
#include "NkMdiModule.h"
#include "TempDir.h"
#include "WinApi.h"
#include "WinTestHandlers.h"
#include "ZAssertAndTrace.h"
#include "ZBaseException.h"
#include "ZOrbPath.h"
#include "ZSNodeHandle.h"
#include "ZSettings.h"
#include "ZSettingsFaultHook.h"

inline void PrintTo(const ZString& text, std::ostream* out) {
    *out << '"' << text.toUtf8() << '"';
}

namespace {

// Every setting of the store with its values, by full key.
using StoreState = std::map<ZString, std::vector<ZString>>;

ZString joined(const ZString& path, const ZString& name) {
    return path.empty() ? name : path + L"." + name;
}

void collect(const ZString& path, StoreState& state) {
    ZSNodeHandle node(path);
    std::list<ZString> names;
    ZSettings::getListOfSettings(names, node, false);
    for (const ZString& name : names) {
        std::vector<ZString>& values = state[joined(path, name)];
        for (unsigned index = 0; index < node.getCountOfValues(name); ++index)
            values.push_back(node.getStringSetting(name, index));
    }
    ZSettings::getListOfNodes(names, node, false);
    for (const ZString& name : names) collect(joined(path, name), state);
}

StoreState storeState() {
    ZSettingsFaultHook::reset();
    StoreState state;
    collect(ZString(), state);
    ZSettingsFaultHook::reset();
    return state;
}

void putStrings(const ZString& key, const std::vector<ZString>& values) {
    ZSettings::replaceSetting(key, DS_STRING, values);
}

void putUInt(const ZString& key, unsigned value) {
    ZSettings::addUIntSetting(key, DS_UINT, nullptr, ZSettings::noCreation);
    ZSettings::setUIntSetting(key, value, 0);
}

void emptyStore() {
    ZSettingsFaultHook::reset();
    ZSNodeHandle(ZString()).clearNode(true);
    ZSettingsFaultHook::reset();
}

template <class Map>
bool isPartOf(const Map& part, const Map& whole) {
    return std::all_of(part.begin(), part.end(), [&](const auto& entry) {
        auto found = whole.find(entry.first);
        return found != whole.end() && found->second == entry.second;
    });
}

bool isPrefixOf(const std::list<ZString>& part, const std::list<ZString>& whole) {
    return part.size() <= whole.size() && std::equal(part.begin(), part.end(), whole.begin());
}

bool isBelow(const ZString& key, const ZString& node) {
    return key.size() > node.size() && key.compare(0, node.size(), node) == 0 &&
           key[node.size()] == L'.';
}

// A rewrite of node that the store cut short: outside it nothing changed; inside it each
// setting is one of the new ones, with all its values or (added, not yet set) none.
bool isPartOfNew(const StoreState& now, const StoreState& after, const ZString& node) {
    for (const auto& [key, values] : after)
        if (!isBelow(key, node) && (now.count(key) == 0 || now.at(key) != values)) return false;
    for (const auto& [key, values] : now) {
        auto written = after.find(key);
        if (written == after.end()) return false;
        if (isBelow(key, node) && !values.empty() && values != written->second) return false;
    }
    return true;
}

std::wstring workingDirectory() {
    return ZString::fromUtf8(std::filesystem::current_path().string());
}

// What the store holds after a run that met a failure.
enum class Kept {
    Untouched,       // as before the run
    OldOrNew,        // as before, or as after a clean run
    OldOrPartOfNew,  // as before, or the written node cut short (isPartOfNew)
};

// A row of the sweep: the four fields every row gives, then those only some rows set, each by
// its own name.
struct Operation {
    const char* name;
    std::function<void()> setup;  // the store and the objects before the run
    std::function<void()> run;
    Kept kept;
    std::function<void(bool failed)> check;  // the results and objects after a run
    bool passesFailures = false;             // a store failure reaches the caller
    ZString writtenNode = ZString();         // for Kept::OldOrPartOfNew
    std::function<void()> again = nullptr;   // the later run without failures; else run

    Operation passingFailures() && {
        passesFailures = true;
        return std::move(*this);
    }
    Operation writing(const ZString& node) && {
        writtenNode = node;
        return std::move(*this);
    }
    Operation runAgainWith(std::function<void()> laterRun) && {
        again = std::move(laterRun);
        return std::move(*this);
    }
};

// A store failure armed before a run.
struct Failure {
    std::string what;
    std::function<void()> arm;
    std::function<bool()> struck;  // asked after the run
};

Failure oneOffAt(unsigned step) {
    return {"one-off failure at step " + std::to_string(step),
            [step] { ZSettingsFaultHook::failAt(step); },
            [step] { return ZSettingsFaultHook::operationCount() >= step; }};
}

Failure lastingOn(const ZString& key) {
    return {"lasting failure on " + key.toUtf8(),
            [key] {
                ZSettingsFaultHook::recordKeys(true);
                ZSettingsFaultHook::failOnKey(key);
            },
            [key] { return ZSettingsFaultHook::operationsOn(key) > 0; }};
}

const ZString kCategoryNode(L"STATION.NKTools.ActionCategory");
const ZString kUsedActionNode(L"STATION.NKTools.UsedActions");
const ZString kHiddenItemNode(L"STATION.SYSTEM.HideMenuItem");
const ZString kMenusNode(L"STATION.SYSTEM.Menus");
const ZString kToolbarsNode(L"STATION.SYSTEM.Toolbars");
const ZString kMruKey(L"USER.SYSTEM.GUI.MRU");
const ZString kLimitKey(L"USER.SYSTEM.GUI.LAST_PROJECTS_COUNT");
const ZString kHelpKeys(L"USER.SYSTEM.GUI.HELP.");

struct ShortTextAccess : NKShortTextManager {
    static void clearAll() { (NKShortTextManager::getInstance()->*&ShortTextAccess::clear)(); }
};

// What the action catalogue holds, as its callers see it.
struct Catalogue {
    std::map<unsigned, ZString> usedActions;
    std::map<ZString, ZString> categories;
    std::map<ZString, ZString> hiddenItems;  // the hidden ones, to themselves
};

Catalogue catalogueOf(NKUsedActions& used) {
    Catalogue held;
    held.usedActions = usedActionsHeld(used);
    held.categories = categoriesHeld();
    for (const wchar_t* key : {L"ItemA", L"ItemB"})
        if (!used.showMenuItem(key)) held.hiddenItems[key] = key;
    return held;
}

using Menus = std::map<ZString, std::tuple<unsigned, ZString>>;
using Toolbars = std::map<ZString, std::tuple<ZString, unsigned, unsigned>>;

Menus menusOf(const NKMenuSettings& settings) {
    CStringArray names;
    settings.getMenuNames(names);
    Menus menus;
    for (INT_PTR i = 0; i < names.GetSize(); ++i) {
        CString module;
        unsigned id = 0;
        settings.get(names[i], module, id);
        menus[ZString(names[i].str())] = std::make_tuple(id, ZString(module.str()));
    }
    return menus;
}

Toolbars toolbarsOf(NKToolbarsSettings& settings) {
    std::vector<ZString> names;
    settings.getToolbarNames(names);
    Toolbars toolbars;
    for (const ZString& name : names) {
        auto& [module, id, large] = toolbars[name];
        settings.get(name, module, id, large);
    }
    return toolbars;
}

void putMenus(const Menus& menus) {
    for (const auto& [name, data] : menus) {
        putUInt(kMenusNode + L"." + name + L".MenuID", std::get<0>(data));
        putStrings(kMenusNode + L"." + name + L".ModuleName", {std::get<1>(data)});
    }
}

void putToolbars(const Toolbars& toolbars) {
    for (const auto& [name, data] : toolbars) {
        putStrings(kToolbarsNode + L"." + name + L".ModuleName", {std::get<0>(data)});
        putUInt(kToolbarsNode + L"." + name + L".ToolbarID", std::get<1>(data));
        putUInt(kToolbarsNode + L"." + name + L".LargeID", std::get<2>(data));
    }
}

const Menus kMenus{
    {L"Datei", {128, L"Base"}}, {L"Ansicht", {129, L"View"}}, {L"Zoom", {131, L"Z"}}};
const Menus kOtherMenus{{L"Datei", {128, L"Base"}}, {L"Extras", {130, L"Tools"}}};
const Toolbars kToolbars{{L"Standard", {L"Base", 42001, 43001}},
                         {L"Zeichnen", {L"Draw", 42002, 43002}},
                         {L"Format", {L"Text", 42003, 43003}}};
const Toolbars kOtherToolbars{{L"Standard", {L"Base", 42001, 43001}},
                              {L"Extras", {L"Tools", 42004, 43004}}};

const std::vector<ZString> kRecentList = {L"C:\\A.prj$p1", L"C:\\N.prj$q", L"C:\\B.prj$p2"};
const std::list<ZString> kRecentPaths = {L"C:\\A.prj", L"C:\\N.prj", L"C:\\B.prj"};

// A host module of the layer Base, whose developer configuration the test writes.
class HostModule : public NkMdiModule {
  public:
    HostModule() : NkMdiModule(L"Base", true, 5.0) {}
    bool init() override { return true; }
    bool exit() override { return true; }
};

class FaultSweep : public ::testing::Test {
  protected:
    void SetUp() override {
        m_previousSink = ZAssertAndTrace::setSink([this](const ZTraceRecord& record) {
            if (record.kind == ZTraceRecord::Kind::Assertion) assertions.push_back(record.text);
        });
        setOrbPath(ZString::fromUtf8(dir.path().string()));
        std::filesystem::create_directories(dir.path() / "docs");
        std::filesystem::create_directories(dir.path() / "cfg");
        dir.write("cfg/Base.xml",
                  "<settings><node name=\"DEV\"><setting name=\"Read\" type=\"DS_STRING\">"
                  "<value>yes</value></setting></node></settings>");
        setenv("QV4_DEVMODE", "_ON_", 1);
        item.Create(nullptr, L"Item", WS_VISIBLE, RECT{}, nullptr, 0);
        SetFocus(item.GetSafeHwnd());

        fillCatalogue();
        NkActionCategory::getInstance()->readAll(true);
        wholeCategories = categoriesHeld();
    }
    void TearDown() override {
        ZAssertAndTrace::setSink(m_previousSink);
        unsetenv("QV4_DEVMODE");
        SetFocus(nullptr);
        emptyStore();
    }

    static void fillCatalogue() {
        emptyStore();
        putStrings(kUsedActionNode + L".1", {L"One"});
        putStrings(kUsedActionNode + L".2", {L"Two /P"});
        putStrings(kUsedActionNode + L".3", {L"Three"});
        putStrings(kCategoryNode + L".1", {L"Open", L"Save;1001"});
        putStrings(kCategoryNode + L".2", {L"Copy"});
        putStrings(kHiddenItemNode + L".ItemA", {L"NoSuchAction"});
        putStrings(kHiddenItemNode + L".ItemB", {L"NoSuchAction"});
        NKAdditionalToolbarActions::getInstance()->clear();
        ShortTextAccess::clearAll();
    }

    static void fillRecentList(const std::vector<ZString>& entries) {
        emptyStore();
        if (!entries.empty()) putStrings(kMruKey, entries);
        putUInt(kLimitKey, 10);
    }

    void fillHelp() {
        emptyStore();
        std::string mainFile = (dir.path() / "docs" / "Main.chm").string();
        putStrings(kHelpKeys + L"MAIN_FILE_NAME", {ZString::fromUtf8(mainFile)});
        putStrings(kHelpKeys + L"MAIN_WINDOW_NAME", {L"Pane"});
        putStrings(kHelpKeys + L"ERROR_FILE_NAME", {L"Err"});
        putStrings(kHelpKeys + L"PRJ_ERROR_FILE_NAME", {L"Prj"});
        putUInt(kHelpKeys + L"INFO_STATUS", 1);
        help.calls.clear();
        boxes.calls.clear();
    }

    Catalogue wholeCatalogue() const {
        return {{{1, L"One"}, {2, L"Two /P"}, {3, L"Three"}},
                wholeCategories,
                {{L"ItemA", L"ItemA"}, {L"ItemB", L"ItemB"}}};
    }

    // The used actions just read: each part of the whole; after a failure exactly one of the
    // three reads is short, as the others still run.
    void expectCatalogueRead(bool failed) {
        Catalogue held = catalogueOf(*used);
        Catalogue whole = wholeCatalogue();
        EXPECT_TRUE(isPartOf(held.usedActions, whole.usedActions));
        EXPECT_TRUE(isPartOf(held.categories, whole.categories));
        EXPECT_TRUE(isPartOf(held.hiddenItems, whole.hiddenItems));
        int shortReads = (held.usedActions != whole.usedActions) +
                         (held.categories != whole.categories) +
                         (held.hiddenItems != whole.hiddenItems);
        EXPECT_EQ(shortReads, failed ? 1 : 0);
        EXPECT_FALSE(used->writeAllUsedActions()) << "unchanged after a read";
    }

    // A snapshot written back: a whole one rewrites the node as it was; a cut-short one leaves
    // the node alone and says so.
    template <class Snapshot>
    void expectWrittenBack(const Snapshot& snapshot, bool failed) {
        StoreState before = storeState();
        assertions.clear();
        Snapshot copy(snapshot);
        if constexpr (std::is_same_v<Snapshot, NKMenuSettings>)
            copy.writeMenuSettings();
        else
            copy.writeToolbarSettings();
        EXPECT_EQ(storeState(), before);
        EXPECT_EQ(assertions.size(), failed ? 1u : 0u);
    }

    // A write of a whole snapshot says so only when the node's re-reading before the rewrite
    // failed.
    void expectReReadingTracedAtMost(bool failed) {
        EXPECT_LE(assertions.size(), failed ? 1u : 0u);
        for (const ZString& text : assertions)
            EXPECT_NE(text.find(L"re-reading"), ZString::npos) << text.toUtf8();
    }

    void freshMenu() {
        menu.DestroyMenu();
        menu.CreatePopupMenu();
        menu.AppendMenu(MF_STRING, 100, L"Schlie\u00DFen");
        menu.AppendMenu(MF_STRING, 101, L"Beenden");
    }

    std::vector<Operation> catalogueOperations();
    std::vector<Operation> configOperations();
    std::vector<Operation> recentListOperations();
    std::vector<Operation> helpOperations();
    std::vector<Operation> moduleOperations();

    std::vector<Operation> everyOperation() {
        std::vector<Operation> all;
        for (auto part : {&FaultSweep::catalogueOperations, &FaultSweep::configOperations,
                          &FaultSweep::recentListOperations, &FaultSweep::helpOperations,
                          &FaultSweep::moduleOperations}) {
            std::vector<Operation> operations = (this->*part)();
            all.insert(all.end(), operations.begin(), operations.end());
        }
        return all;
    }

    // Runs the operation from its setup with the failure; true when the failure struck.
    bool runWith(const Operation& operation, const Failure& failure, const StoreState& after) {
        SCOPED_TRACE(failure.what);
        operation.setup();
        const StoreState before = storeState();
        const std::wstring directory = workingDirectory();
        failure.arm();
        bool threw = false;
        try {
            operation.run();
        } catch (ZBaseException&) {
            threw = true;
        } catch (...) {
            ADD_FAILURE() << "an exception that is not the store's";
        }
        const bool failed = failure.struck();
        ZSettingsFaultHook::reset();

        EXPECT_EQ(threw, operation.passesFailures && failed)
            << (threw ? "the failure escaped" : "the failure did not reach the caller");
        EXPECT_EQ(workingDirectory(), directory);
        expectKept(operation, before, after, storeState(), failed);
        operation.check(failed);

        SCOPED_TRACE("the later run without failures");
        EXPECT_NO_THROW((operation.again ? operation.again : operation.run)());
        EXPECT_EQ(storeState(), after);
        operation.check(false);
        return failed;
    }

    static void expectKept(const Operation& operation, const StoreState& before,
                           const StoreState& after, const StoreState& now, bool failed) {
        if (!failed) {
            EXPECT_EQ(now, after) << "a clean run";
            return;
        }
        switch (operation.kept) {
            case Kept::Untouched:
                EXPECT_EQ(now, before) << "the store is as it was";
                break;
            case Kept::OldOrNew:
                EXPECT_TRUE(now == before || now == after) << "the store is as before or after";
                break;
            case Kept::OldOrPartOfNew:
                EXPECT_TRUE(now == before || isPartOfNew(now, after, operation.writtenNode))
                    << "the store is as before or holds part of the new content";
                break;
        }
    }

    TempDir dir;
    CWnd item;
    HELPINFO contextInfo{};
    MessageBoxRecorder boxes;
    HtmlHelpRecorder help;
    std::vector<ZString> assertions;
    std::map<ZString, ZString> wholeCategories;

    // The objects the operations work on, made by each setup.
    std::optional<NKUsedActions> used;
    std::optional<NKMenuSettings> menus;
    std::optional<NKToolbarsSettings> toolbars;
    std::optional<HostModule> module;
    CMenu menu;
    bool result = false;
    ZString path;
    std::list<ZString> list;

  private:
    ZAssertAndTrace::Sink m_previousSink;
};

std::vector<Operation> FaultSweep::catalogueOperations() {
    NkActionCategory* categories = NkActionCategory::getInstance();
    auto freshUsedActions = [this] {
        fillCatalogue();
        // Stale: only the reload of the categories undoes it.
        NkActionCategory::getInstance()->setCategory(L"Open", L"Edit");
        used.emplace();
    };
    return {
        {"NkActionCategory::readAll", [] { fillCatalogue(); },
         [this, categories] { result = categories->readAll(true); }, Kept::Untouched,
         [this, categories](bool failed) {
             EXPECT_EQ(result, !failed);
             std::map<ZString, ZString> held = categoriesHeld();
             EXPECT_TRUE(isPartOf(held, wholeCategories));
             EXPECT_EQ(held == wholeCategories, !failed);
             CStringArray names;
             categories->getCatNames(names);
             EXPECT_GT(names.GetSize(), 0) << "the names come from the resources";
             ZSettingsFaultHook::reset();
             categories->writeAll();
             EXPECT_EQ(ZSettingsFaultHook::operationCount(), 0u) << "unchanged after a read";
         }},
        Operation{"NkActionCategory::writeAll",
                  [categories] {
                      fillCatalogue();
                      categories->readAll(true);
                      categories->setCategory(L"Copy", L" ");
                      categories->setCategory(L"Zoom", L"View");
                  },
                  [categories] { categories->writeAll(); }, Kept::OldOrPartOfNew,
                  [categories](bool failed) {
                      if (failed) return;
                      ZSettingsFaultHook::reset();
                      categories->writeAll();
                      EXPECT_EQ(ZSettingsFaultHook::operationCount(), 0u) << "written once";
                  }}
            .writing(kCategoryNode),
        {"NKUsedActions::readAllUsedActions", freshUsedActions,
         [this] { result = used->readAllUsedActions(); }, Kept::Untouched,
         [this](bool failed) {
             EXPECT_EQ(result, !failed);
             expectCatalogueRead(failed);
         }},
        Operation{"NKUsedActions::init", freshUsedActions, [this] { used->init(); },
                  Kept::Untouched, [this](bool failed) { expectCatalogueRead(failed); }}
            .runAgainWith([this] {
                used.emplace();
                used->init();
            }),
        Operation{"NKUsedActions::writeAllUsedActions",
                  [this] {
                      fillCatalogue();
                      used.emplace();
                      used->readAllUsedActions();
                      used->deleteIdAction(2);
                      used->deleteIdAction(3);
                      used->setIdAction(5, L"Five");
                      used->setIdAction(70000, L"Big");
                  },
                  [this] { result = used->writeAllUsedActions(); }, Kept::OldOrPartOfNew,
                  [this](bool failed) { EXPECT_EQ(result, !failed); }}
            .writing(kUsedActionNode),
    };
}

std::vector<Operation> FaultSweep::configOperations() {
    return {
        {"NKMenuSettings::NKMenuSettings",
         [] {
             emptyStore();
             putMenus(kMenus);
         },
         [this] { menus.emplace(); }, Kept::Untouched,
         [this](bool failed) {
             Menus held = menusOf(*menus);
             EXPECT_TRUE(isPartOf(held, kMenus));
             EXPECT_EQ(held == kMenus, !failed);
             expectWrittenBack(*menus, failed);
         }},
        {"NKMenuSettings::writeMenuSettings",
         [this] {
             emptyStore();
             putMenus(kOtherMenus);
             menus.emplace();
             emptyStore();
             putMenus(kMenus);
         },
         [this] {
             assertions.clear();
             menus->writeMenuSettings();
         },
         Kept::OldOrNew, [this](bool failed) { expectReReadingTracedAtMost(failed); }},
        {"NKToolbarsSettings::NKToolbarsSettings",
         [] {
             emptyStore();
             putToolbars(kToolbars);
         },
         [this] { toolbars.emplace(); }, Kept::Untouched,
         [this](bool failed) {
             Toolbars held = toolbarsOf(*toolbars);
             EXPECT_TRUE(isPartOf(held, kToolbars));
             EXPECT_EQ(held == kToolbars, !failed);
             expectWrittenBack(*toolbars, failed);
         }},
        {"NKToolbarsSettings::writeToolbarSettings",
         [this] {
             emptyStore();
             putToolbars(kOtherToolbars);
             toolbars.emplace();
             emptyStore();
             putToolbars(kToolbars);
         },
         [this] {
             assertions.clear();
             toolbars->writeToolbarSettings();
         },
         Kept::OldOrNew, [this](bool failed) { expectReReadingTracedAtMost(failed); }},
    };
}

std::vector<Operation> FaultSweep::recentListOperations() {
    auto withList = [] { fillRecentList(kRecentList); };
    return {
        {"NKMruProjects::setProject", withList,
         [this] { result = NKMruProjects::setProject(L"C:\\N.prj"); }, Kept::OldOrNew,
         [this](bool failed) { EXPECT_EQ(result, !failed); }},
        {"NKMruProjects::setProject without a list", [] { fillRecentList({}); },
         [this] { result = NKMruProjects::setProject(L"C:\\N.prj"); }, Kept::OldOrNew,
         [this](bool failed) { EXPECT_EQ(result, !failed); }},
        {"NKMruProjects::setPages", withList,
         [this] {
             result = NKMruProjects::setPages(L"c:\\b.prj", {L"n", L""});
         },
         Kept::OldOrNew, [this](bool failed) { EXPECT_EQ(result, !failed); }},
        {"NKMruProjects::getProject", withList,
         [this] { result = NKMruProjects::getProject(path, 2); }, Kept::Untouched,
         [this](bool failed) {
             EXPECT_EQ(result, !failed);
             EXPECT_EQ(path, failed ? ZString() : ZString(L"C:\\B.prj"));
         }},
        {"NKMruProjects::getProjects",
         [this, withList] {
             withList();
             list.clear();
         },
         [this] { NKMruProjects::getProjects(list); }, Kept::Untouched,
         [this](bool failed) {
             EXPECT_TRUE(isPrefixOf(list, kRecentPaths));
             EXPECT_EQ(list == kRecentPaths, !failed);
             list.clear();
         }},
        {"NKMruProjects::getPages", withList,
         [this] { result = NKMruProjects::getPages(L"c:\\b.prj", list); }, Kept::Untouched,
         [this](bool failed) {
             EXPECT_EQ(result, !list.empty());
             EXPECT_EQ(list, failed ? std::list<ZString>() : std::list<ZString>{L"p2"});
         }},
        {"NKMruProjects::insertMenuItems",
         [this, withList] {
             withList();
             freshMenu();
         },
         [this] { NKMruProjects::insertMenuItems(&menu, 7000); }, Kept::Untouched,
         [this](bool failed) {
             // The items go before the last two, numbered from the first id.
             UINT inserted = menu.GetMenuItemCount() - 2;
             EXPECT_EQ(inserted == kRecentPaths.size(), !failed);
             for (UINT i = 0; i < inserted; ++i)
                 EXPECT_EQ(menu.GetMenuItemID(static_cast<int>(i)), 7000 + i);
             freshMenu();
         }},
    };
}

std::vector<Operation> FaultSweep::helpOperations() {
    auto setup = [this] { fillHelp(); };
    // A request that the store lets through opens help.
    auto opened = [this](bool failed) {
        if (!failed) {
            EXPECT_FALSE(help.calls.empty());
        }
        help.calls.clear();
    };
    auto contextRequest = [this] {
        contextInfo = HELPINFO{};
        contextInfo.cbSize = sizeof contextInfo;
        contextInfo.iContextType = HELPINFO_WINDOW;
        contextInfo.hItemHandle = item.GetSafeHwnd();
        contextInfo.dwContextId = 0x42;
        return &contextInfo;
    };
    auto registered = [](const ZString& number) {
        auto release = [](INKCallHelp* made) { made->release(); };
        std::unique_ptr<INKCallHelp, decltype(release)> made(
            static_cast<INKCallHelp*>(AfInterfaceRegistry::createInterface(L"INKCallHelp")),
            release);
        made->showErrorHelp(number, L"");
    };
    auto row = [&](const char* name, std::function<void()> run) {
        return Operation{name, setup, std::move(run), Kept::Untouched, opened}.passingFailures();
    };
    return {
        row("NKHelp::callHelp for a window",
            [contextRequest] { NKHelp::callHelp(contextRequest(), L"Ctx", 0); }),
        row("NKHelp::callHelp for a keyword", [] { NKHelp::callHelp(L"Span", L"Index.chm"); }),
        row("NKHelp::callMainHelp", [] { NKHelp::callMainHelp(HH_DISPLAY_SEARCH); }),
        row("NKHelp::callHelpTopic", [] { NKHelp::callHelpTopic(L"Manual.chm::/start.htm"); }),
        row("NKHelp::callErrorHelp of the station", [] { NKHelp::callErrorHelp(L"S123456", L""); }),
        row("NKHelp::callErrorHelp of a project", [] { NKHelp::callErrorHelp(L"1234567", L""); }),
        row("callHelp for a window", [contextRequest] { callHelp(contextRequest(), L"Ctx", 0); }),
        row("callHelp for a keyword", [] { callHelp(L"Span", L"Index.chm"); }),
        row("callMainHelp", [] { callMainHelp(HH_DISPLAY_TOPIC); }),
        row("callErrorHelp", [] { callErrorHelp(L"1234567", L""); }),
        row("INKCallHelp::showErrorHelp", [registered] { registered(L"S123456"); }),
    };
}

std::vector<Operation> FaultSweep::moduleOperations() {
    return {
        Operation{"NkMdiModule::baseInit reading the developer configuration",
                  [this] {
                      emptyStore();
                      module.emplace();
                  },
                  [this] { module->baseInit(); }, Kept::OldOrNew, [](bool) {}}
            .passingFailures(),
    };
}

}  // namespace

TEST_F(FaultSweep, EveryStoreOperationAtEveryStep) {
    constexpr unsigned kEnoughSteps = 10000;
    const std::vector<Operation> operations = everyOperation();
    unsigned oneOff = 0;
    unsigned lasting = 0;
    for (const Operation& operation : operations) {
        SCOPED_TRACE(operation.name);
        operation.setup();
        const StoreState before = storeState();
        ZSettingsFaultHook::recordKeys(true);
        ASSERT_NO_THROW(operation.run()) << "a clean run";
        const unsigned steps = ZSettingsFaultHook::operationCount();
        const std::vector<ZString> keys = ZSettingsFaultHook::recordedKeys();
        const StoreState after = storeState();
        operation.check(false);
        ASSERT_GT(steps, 0u) << "the operation uses the store";
        if (operation.kept == Kept::Untouched) {
            EXPECT_EQ(after, before);
        }

        unsigned step = 1;
        while (step < kEnoughSteps && runWith(operation, oneOffAt(step), after)) ++step;
        EXPECT_LT(step, kEnoughSteps) << "never ran clean";
        oneOff += step - 1;
        for (const ZString& key : keys) {
            EXPECT_TRUE(runWith(operation, lastingOn(key), after));
            ++lasting;
        }
    }
    std::cout << "fault sweep: " << operations.size() << " operations, " << oneOff
              << " (operation, step) pairs with a one-off failure, " << lasting
              << " (operation, key) pairs with a lasting one, " << oneOff + lasting
              << " runs with a failure in all\n";
    RecordProperty("operations", static_cast<int>(operations.size()));
    RecordProperty("oneOffPairs", static_cast<int>(oneOff));
    RecordProperty("lastingPairs", static_cast<int>(lasting));
}
