#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include "Afx.h"
#include "EventLog.h"
#include "WinTestHooks.h"

using Events = std::vector<std::string>;

TEST(Modules, LoadRunsConstructorsThenEntryPointAndFreeTheReverse) {
    testEvents().clear();
    HINSTANCE first = LoadLibraryW(L"NkTestModule.dll");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(testEvents(), (Events{"construct first", "construct second", "attach"}));
    HINSTANCE again = LoadLibraryW(L"NKTESTMODULE");
    EXPECT_EQ(again, nullptr) << "names are case-sensitive here";
    again = LoadLibraryW(L"NkTestModule");
    EXPECT_EQ(again, first);
    EXPECT_EQ(testEvents().size(), 3u) << "a counted load runs nothing";
    EXPECT_TRUE(FreeLibrary(again));
    again = LoadLibraryW(L"NkTestModule.DLL");
    EXPECT_EQ(again, first) << "the extension in any case";
    EXPECT_TRUE(FreeLibrary(again));
    EXPECT_EQ(testEvents().size(), 3u);
    EXPECT_TRUE(FreeLibrary(first));
    EXPECT_EQ(testEvents(), (Events{"construct first", "construct second", "attach", "detach",
                                    "destroy second", "destroy first"}));
    EXPECT_THROW(FreeLibrary(first), std::logic_error);
    EXPECT_FALSE(FreeLibrary(nullptr));
}

TEST(Modules, FailingEntryPointFailsTheLoad) {
    testEvents().clear();
    setenv("NK_TEST_ATTACH_FAILS", "1", 1);
    EXPECT_EQ(LoadLibraryW(L"NkTestModule.dll"), nullptr);
    unsetenv("NK_TEST_ATTACH_FAILS");
    EXPECT_EQ(GetLastError(), ERROR_DLL_INIT_FAILED);
    EXPECT_EQ(testEvents(), (Events{"construct first", "construct second", "attach",
                                    "destroy second", "destroy first"}));
}

TEST(Modules, MissingLibrary) {
    EXPECT_EQ(LoadLibraryW(L"C:\\nowhere\\Missing.dll"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
    EXPECT_EQ(LoadLibraryW(L""), nullptr);
}

TEST(Resources, LoadStringCopiesAtMostTheBuffer) {
    HINSTANCE strings = LoadLibraryW(L"NkTestRes.dll");
    ASSERT_NE(strings, nullptr);
    wchar_t buffer[8];
    EXPECT_EQ(LoadStringW(strings, 1, buffer, 8), 7);
    EXPECT_EQ(std::wstring(buffer), L"Test ca");
    EXPECT_EQ(LoadStringW(strings, 999, buffer, 8), 0);
    EXPECT_EQ(buffer[0], L'\0');
    wchar_t guarded[] = {L'x', L'x', L'x'};
    EXPECT_EQ(LoadStringW(strings, 1, guarded + 2, -1), 0);
    EXPECT_EQ(std::wstring(guarded, 3), L"xxx") << "a negative size writes nothing";
    const wchar_t* text = nullptr;
    EXPECT_EQ(LoadStringW(strings, 21, reinterpret_cast<LPWSTR>(&text), 0), 27);
    EXPECT_EQ(std::wstring(text, 27), std::wstring(L"Gr\u00F6\u00DFe ") + wchar_t(0xD83D) +
                                          wchar_t(0xDE00) + L" \"quoted\" \"doubled\"");
    EXPECT_EQ(LoadStringW(nullptr, 1, buffer, 8), 0) << "the program carries no strings";
    FreeLibrary(strings);
}

TEST(Resources, CStringLoadsThroughTheChainInOrder) {
    HINSTANCE strings = LoadLibraryW(L"NkTestRes.dll");
    HINSTANCE mdi = LoadLibraryW(L"NkTestMdiRes.dll");
    AFX_MODULE_STATE* state = AfxGetModuleState();
    HINSTANCE saved = state->m_hCurrentResourceHandle;

    CString text;
    state->m_hCurrentResourceHandle = nullptr;
    EXPECT_FALSE(text.LoadString(1));
    {
        CDynLinkLibrary chained(strings, strings);
        EXPECT_TRUE(text.LoadString(1));
        EXPECT_EQ(text, L"Test category");
        AfxSetResourceHandle(mdi);
        EXPECT_TRUE(text.LoadString(1));
        EXPECT_EQ(text, L"MDI resources of NkTest") << "the current handle comes first";
        EXPECT_TRUE(text.LoadString(10)) << "then the chain";
        EXPECT_TRUE(text.LoadString(2));
        EXPECT_TRUE(text.IsEmpty()) << "an empty string is found, and empty";
    }
    EXPECT_FALSE(text.LoadString(10));
    EXPECT_TRUE(text.IsEmpty());
    EXPECT_THROW(AfxSetResourceHandle(nullptr), std::logic_error);
    state->m_hCurrentResourceHandle = saved;
    FreeLibrary(mdi);
    FreeLibrary(strings);
}

TEST(Extension, InitAndTermJoinAndLeaveTheChain) {
    AFX_EXTENSION_MODULE record;
    HINSTANCE module = reinterpret_cast<HINSTANCE>(0x1234);
    win_test::failInitExtensionModule(true);
    EXPECT_FALSE(AfxInitExtensionModule(record, module));
    win_test::failInitExtensionModule(false);
    ASSERT_TRUE(AfxInitExtensionModule(record, module));
    CDynLinkLibrary* joined = new CDynLinkLibrary(record, FALSE);
    EXPECT_EQ(AfxGetModuleState()->m_libraryList, joined);
    EXPECT_EQ(joined->m_hResource, module);
    AfxTermExtensionModule(record, FALSE);
    EXPECT_NE(AfxGetModuleState()->m_libraryList, joined);
}
