// Loading libraries as modules, their exports, string resources and extension modules.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <iterator>

#include "Afx.h"
#include "EventLog.h"
#include "WinTestHooks.h"

using Events = std::vector<std::string>;

// Follows the load count through several spellings of one name. The first load runs the
// constructors and then the entry point. Each further load returns the same handle and must be
// paired with a FreeLibrary, which runs nothing until the count reaches zero. The last free then
// undoes the load in reverse order.
TEST(Modules, LoadRunsConstructorsThenEntryPointAndFreeTheReverse) {
    // The event log is shared between tests, so it is emptied before the load to be observed.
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
    // A handle that is no longer loaded throws, while null is merely refused with FALSE.
    EXPECT_THROW(FreeLibrary(first), std::logic_error);
    EXPECT_FALSE(FreeLibrary(nullptr));
}

TEST(Modules, FailingEntryPointFailsTheLoad) {
    testEvents().clear();
    // The variable has to be set before the load, because the entry point runs inside
    // LoadLibraryW. It is removed right afterwards so that later tests can load the module.
    setenv("NK_TEST_ATTACH_FAILS", "1", 1);
    EXPECT_EQ(LoadLibraryW(L"NkTestModule.dll"), nullptr);
    unsetenv("NK_TEST_ATTACH_FAILS");
    EXPECT_EQ(GetLastError(), ERROR_DLL_INIT_FAILED);
    // The constructors had already run, so their objects are destroyed again, but there is no
    // "detach" because the attach did not succeed.
    EXPECT_EQ(testEvents(), (Events{"construct first", "construct second", "attach",
                                    "destroy second", "destroy first"}));
}

TEST(Modules, MissingLibrary) {
    EXPECT_EQ(LoadLibraryW(L"C:\\nowhere\\Missing.dll"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
    EXPECT_EQ(LoadLibraryW(L""), nullptr);
}

TEST(Modules, ProcAddressFindsOnlyTheModulesOwnExports) {
    HINSTANCE module = LoadLibraryW(L"NkTestModule.dll");
    ASSERT_NE(module, nullptr);
    EXPECT_NE(GetProcAddress(module, "DllMain"), nullptr);
    // Shows that getenv can be found in the process as a whole, so the null from the next lookup
    // comes from limiting the search to the module itself.
    EXPECT_NE(dlsym(RTLD_DEFAULT, "getenv"), nullptr);
    EXPECT_EQ(GetProcAddress(module, "getenv"), nullptr) << "exported by the C library it uses";
    FreeLibrary(module);
}

// Strings are stored in blocks of sixteen ids, so id / 16 picks the block. An absent string in an
// existing block counts as empty and leaves the last error alone; an absent block sets the error
// and leaves the buffer alone. For example, 3 falls into the block of 1, while 999 falls into that
// of 992 to 1007, which does not exist.
TEST(Resources, LoadStringCopiesAtMostTheBufferFromBlocksOfSixteenIds) {
    HINSTANCE strings = LoadLibraryW(L"NkTestRes.dll");
    ASSERT_NE(strings, nullptr);
    // The last error as the call leaves it; it starts as this.
    constexpr DWORD kUntouched = 4711;
    struct Case {
        UINT id;
        int size;
        int copied;
        std::wstring buffer;  // after the call, up to its NUL; '#' marks untouched characters
        DWORD error;
    };
    // The size includes the NUL, so 8 gives seven characters and 2 gives one. 65537 is 0x10001,
    // whose low 16 bits are 1, so it loads the same string as id 1.
    const Case cases[] = {
        {1, 8, 7, L"Test ca", kUntouched},
        {1, 2, 1, L"T", kUntouched},
        {1, 1, 0, L"#", kUntouched},  // no room for a character: nothing written, not even a NUL
        {65537, 8, 7, L"Test ca", kUntouched},  // the low 16 bits
        // Strings of a block that exists: the empty one, one not given.
        {2, 8, 0, L"", kUntouched},
        {3, 8, 0, L"", kUntouched},
        {15, 2, 0, L"", kUntouched},
        {3, 1, 0, L"#", kUntouched},
        // No block: ids 16 to 31 have 20 and 21, ids 32 to 47 none.
        {32, 8, 0, L"########", ERROR_RESOURCE_NAME_NOT_FOUND},
        {999, 2, 0, L"##", ERROR_RESOURCE_NAME_NOT_FOUND},
        {999, 1, 0, L"#", ERROR_RESOURCE_NAME_NOT_FOUND},
    };
    for (const Case& c : cases) {
        wchar_t buffer[8];
        // Filling the buffer first makes it visible which characters the call wrote.
        std::fill(std::begin(buffer), std::end(buffer), L'#');
        SetLastError(kUntouched);
        EXPECT_EQ(LoadStringW(strings, c.id, buffer, c.size), c.copied) << c.id << "/" << c.size;
        // The search for the NUL stops at the size passed in. If nothing was written there is no
        // NUL, and the result is as many '#' as that size.
        EXPECT_EQ(std::wstring(buffer, std::find(buffer, buffer + c.size, L'\0')), c.buffer)
            << c.id << "/" << c.size;
        EXPECT_EQ(GetLastError(), c.error) << c.id << "/" << c.size;
    }
    wchar_t guarded[2] = {L'#', L'#'};
    // The buffer starts at the second element, so a write at index -1 would land in guarded[0] and
    // show up in the comparison.
    EXPECT_EQ(LoadStringW(strings, 1, guarded + 1, -1), 0);
    EXPECT_EQ(std::wstring(guarded, 2), L"##") << "a negative size writes nothing anywhere";

    struct PointerCase {
        UINT id;
        int length;
        std::wstring text;  // "#": the pointer untouched
        DWORD error;
    };
    // With size 0 nothing is copied; the call stores a pointer to the string and returns its
    // length. The 27 units of id 21 are 6 for the first word and its space, 2 for the surrogate
    // pair, 9 and 10 for the quoted words with their leading spaces.
    const PointerCase pointerCases[] = {
        {21, 27,
         std::wstring(L"Gr\u00F6\u00DFe ") + wchar_t(0xD83D) + wchar_t(0xDE00) +
             L" \"quoted\" \"doubled\"",
         kUntouched},
        {2, 0, L"", kUntouched},
        {3, 0, L"", kUntouched},
        {999, 0, L"#", ERROR_RESOURCE_NAME_NOT_FOUND},
    };
    // Compared by address below, which tells a pointer left alone from one set to an empty string.
    const wchar_t* const untouched = L"#";
    for (const PointerCase& c : pointerCases) {
        const wchar_t* text = untouched;
        SetLastError(kUntouched);
        // For size 0 the buffer argument is really the address of a pointer, hence the cast.
        EXPECT_EQ(LoadStringW(strings, c.id, reinterpret_cast<LPWSTR>(&text), 0), c.length) << c.id;
        ASSERT_NE(text, nullptr) << c.id;
        // The text is read by its returned length, without relying on a NUL after it.
        EXPECT_EQ(text == untouched ? L"#" : std::wstring(text, c.length), c.text) << c.id;
        EXPECT_EQ(GetLastError(), c.error) << c.id;
    }

    for (HINSTANCE instance : {strings, static_cast<HINSTANCE>(nullptr)}) {
        SetLastError(kUntouched);
        EXPECT_EQ(LoadStringW(instance, 1, nullptr, 8), 0);
        EXPECT_EQ(GetLastError(), kUntouched) << "a null buffer is checked first";
    }
    wchar_t buffer[8];
    EXPECT_EQ(LoadStringW(nullptr, 1, buffer, 8), 0) << "the program carries no strings";
    // Freed last, since the pointers obtained above lead into the module's resources.
    FreeLibrary(strings);
}

TEST(Resources, CStringLoadsThroughTheChainInOrder) {
    HINSTANCE strings = LoadLibraryW(L"NkTestRes.dll");
    HINSTANCE mdi = LoadLibraryW(L"NkTestMdiRes.dll");
    // The module state outlives the test, so the current handle is saved here and put back before
    // the libraries are freed.
    AFX_MODULE_STATE* state = AfxGetModuleState();
    HINSTANCE saved = state->m_hCurrentResourceHandle;

    CString text(L"before");
    // Written directly because AfxSetResourceHandle refuses null, as checked further down.
    state->m_hCurrentResourceHandle = nullptr;
    EXPECT_FALSE(text.LoadString(1));
    EXPECT_EQ(text, L"before") << "a string not found leaves the text as it was";
    {
        // Joins the chain for as long as the block lasts, which is why id 10 is found inside it
        // and not after it.
        CDynLinkLibrary chained(strings, strings);
        EXPECT_TRUE(text.LoadString(1));
        EXPECT_EQ(text, L"Test category");
        AfxSetResourceHandle(mdi);
        EXPECT_TRUE(text.LoadString(1));
        EXPECT_EQ(text, L"MDI resources of NkTest") << "the current handle comes first";
        EXPECT_TRUE(text.LoadString(10)) << "then the chain";
        EXPECT_FALSE(text.LoadString(2)) << "a string of length 0 is missing";
        EXPECT_EQ(text, L"Prompt\nShort text");
    }
    EXPECT_FALSE(text.LoadString(10));
    EXPECT_EQ(text, L"Prompt\nShort text");
    EXPECT_THROW(AfxSetResourceHandle(nullptr), std::logic_error);
    state->m_hCurrentResourceHandle = saved;
    FreeLibrary(mdi);
    FreeLibrary(strings);
}

TEST(Extension, InitAndTermJoinAndLeaveTheChain) {
    AFX_EXTENSION_MODULE record;
    // No module stands behind this handle; the test only has it stored and compared.
    HINSTANCE module = reinterpret_cast<HINSTANCE>(0x1234);
    win_test::failInitExtensionModule(true);
    EXPECT_FALSE(AfxInitExtensionModule(record, module));
    // The forced failure has to be switched off again, or the next call would fail too.
    win_test::failInitExtensionModule(false);
    ASSERT_TRUE(AfxInitExtensionModule(record, module));
    // Allocated with new and not deleted by the test: in MFC, AfxTermExtensionModule deletes the
    // library objects of its module. That is why the last check compares the pointer without
    // following it.
    CDynLinkLibrary* joined = new CDynLinkLibrary(record, FALSE);
    EXPECT_EQ(AfxGetModuleState()->m_libraryList, joined);
    EXPECT_EQ(joined->m_hResource, module);
    AfxTermExtensionModule(record, FALSE);
    EXPECT_NE(AfxGetModuleState()->m_libraryList, joined);
}
