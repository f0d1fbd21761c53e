// A host that does not link the library: it loads and unloads it and watches what the library
// registers and withdraws with the platform.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "AfActionManager.h"
#include "AfInterfaceRegistrator.h"
#include "AfModule.h"
#include "Afx.h"
#include "WinTestHooks.h"
#include "ZLifecycleLog.h"
#include "ZTraceState.h"

namespace {

std::vector<std::string> g_events;

void record(const ZLifecycleEvent& event) {
    g_events.push_back(std::string(event.kind == ZLifecycleEvent::Kind::Registered ? "+" : "-") +
                       event.what + " " + event.name.toUtf8());
}

std::string libraryPath() {
    Dl_info info{};
    dladdr(reinterpret_cast<void*>(&LoadLibraryW), &info);
    std::string platform = info.dli_fname;
    return platform.substr(0, platform.rfind('/')) + "/libNKTools.so";
}

bool isMapped() {
    void* handle = dlopen(libraryPath().c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle) dlclose(handle);
    return handle != nullptr;
}

// The units of the library that have dynamic initialisers, from the static symbol table: the
// compiler names each unit's initialiser after its source file.
std::set<std::string> unitsWithInitialisers() {
    const std::string prefix = "_GLOBAL__sub_I_";
    std::unique_ptr<FILE, int (*)(FILE*)> symbols(popen(("nm " + libraryPath()).c_str(), "r"),
                                                  pclose);
    std::set<std::string> units;
    char line[4096];
    while (symbols && std::fgets(line, sizeof line, symbols.get())) {
        std::string symbol(line);
        auto start = symbol.find(prefix);
        if (start == std::string::npos) continue;
        std::string unit = symbol.substr(start + prefix.size());
        auto end = unit.find(".cpp");
        units.insert(unit.substr(0, end == std::string::npos ? unit.find('\n') : end + 4));
    }
    return units;
}

const std::vector<std::string> kLoadOrder = {
    "+trace NKTools",         "+interface None:INkEnableDisableMenue",
    "+interface INKCallHelp", "+interface NkIsViewOpenCondition:INkEnableDisableMenue",
    "+module NKTools",
};

const std::vector<std::string> kUnloadOrder = {
    "-module NKTools",        "-interface NkIsViewOpenCondition:INkEnableDisableMenue",
    "-interface INKCallHelp", "-interface None:INkEnableDisableMenue",
    "-trace NKTools",
};

class LoadTest : public ::testing::Test {
  protected:
    void SetUp() override {
        g_events.clear();
        ZLifecycleLog::setObserver(record);
    }
    void TearDown() override { ZLifecycleLog::setObserver(nullptr); }
};

}  // namespace

TEST(LibraryImage, OnlyTheUnitOfOrderedObjectsHasDynamicInitialisers) {
    EXPECT_EQ(unitsWithInitialisers(), std::set<std::string>{"NkStaticObjects.cpp"});
}

TEST_F(LoadTest, RegistersInOrderAndWithdrawsInReverse) {
    ASSERT_FALSE(isMapped());
    HINSTANCE library = LoadLibraryW(L"NKTools.dll");
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(g_events, kLoadOrder);
    EXPECT_NE(AfInterfaceRegistry::find(L"INKCallHelp"), nullptr);
    EXPECT_NE(AfModule::findModule(L"NKTools"), nullptr);
    CDynLinkLibrary* chain = AfxGetModuleState()->m_libraryList;
    ASSERT_NE(chain, nullptr) << "the entry point joined the MFC chain";
    EXPECT_EQ(chain->m_hModule, library);

    g_events.clear();
    EXPECT_TRUE(FreeLibrary(library));
    EXPECT_EQ(g_events, kUnloadOrder);
    EXPECT_FALSE(isMapped()) << "the library is really unloaded";
    EXPECT_EQ(AfxGetModuleState()->m_libraryList, nullptr) << "it left the MFC chain";
    EXPECT_EQ(AfInterfaceRegistry::entries().size(), 0u);
    EXPECT_EQ(AfInterfaceRegistry::createInterface(L"None:INkEnableDisableMenue"), nullptr);
    EXPECT_EQ(AfModule::findModule(L"NKTools"), nullptr);
    EXPECT_FALSE(ZTraceState::exists(L"NKTools"));
    EXPECT_EQ(AfActionManager::getInstance()->getShortTextManager(), nullptr);
}

TEST_F(LoadTest, ShortTextManagerWithdrawsItsRegistrationAtUnload) {
    HINSTANCE client = LoadLibraryW(L"NkLibraryClient.dll");
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(g_events, kLoadOrder) << "the client's import loads the library";
    auto readUsedActions =
        reinterpret_cast<const void* (*)()>(GetProcAddress(client, "nkClientReadUsedActions"));
    ASSERT_NE(readUsedActions, nullptr);
    const void* manager = readUsedActions();
    EXPECT_EQ(static_cast<const void*>(AfActionManager::getInstance()->getShortTextManager()),
              manager);
    g_events.clear();
    EXPECT_TRUE(FreeLibrary(client));
    EXPECT_FALSE(isMapped()) << "freeing its only user unloads the library";
    EXPECT_EQ(AfActionManager::getInstance()->getShortTextManager(), nullptr);
    std::vector<std::string> expected = kUnloadOrder;
    expected.insert(expected.begin() + 1,
                    "-shortTextManager ");  // made 17th, after the module's 20th
    EXPECT_EQ(g_events, expected);
}

TEST_F(LoadTest, RegisteredObjectsWorkWhileLoaded) {
    HINSTANCE library = LoadLibraryW(L"NKTools.dll");
    ASSERT_NE(library, nullptr);
    IAfInterface* condition = AfInterfaceRegistry::createInterface(L"None:INkEnableDisableMenue");
    ASSERT_NE(condition, nullptr);
    condition->release();
    FreeLibrary(library);
}

TEST_F(LoadTest, FailingExtensionInitFailsTheLoadAndDestroysTheObjects) {
    win_test::failInitExtensionModule(true);
    EXPECT_EQ(LoadLibraryW(L"NKTools.dll"), nullptr);
    win_test::failInitExtensionModule(false);
    std::vector<std::string> expected = kLoadOrder;
    expected.insert(expected.end(), kUnloadOrder.begin(), kUnloadOrder.end());
    EXPECT_EQ(g_events, expected);
    EXPECT_FALSE(isMapped());
    EXPECT_EQ(AfxGetModuleState()->m_libraryList, nullptr);
}
