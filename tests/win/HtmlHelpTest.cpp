#include <gtest/gtest.h>

#include "TempDir.h"
#include "WinApi.h"
#include "WinTestHandlers.h"

TEST(HtmlHelp, DefaultOpensOnlyFilesThatExistWithOneWindowPerType) {
    TempDir dir;
    std::string file = dir.write("Main.chm", "help");
    std::wstring name(file.begin(), file.end());
    HWND main = HtmlHelpW(nullptr, (name + L">MainWindow").c_str(), HH_DISPLAY_TOPIC, 0);
    ASSERT_NE(main, nullptr);
    EXPECT_TRUE(IsWindow(main));
    EXPECT_EQ(HtmlHelpW(main, (name + L"::/a.htm>MainWindow").c_str(), HH_DISPLAY_TOPIC, 0), main);
    HWND other = HtmlHelpW(nullptr, (name + L">Other").c_str(), HH_DISPLAY_TOPIC, 0);
    EXPECT_NE(other, main);
    EXPECT_EQ(HtmlHelpW(nullptr, L"/no/such/file.chm>MainWindow", HH_DISPLAY_TOPIC, 0), nullptr);
    EXPECT_EQ(HtmlHelpW(nullptr, nullptr, HH_DISPLAY_TOPIC, 0), nullptr);
}

TEST(HtmlHelp, RecorderCopiesTheRecords) {
    HtmlHelpRecorder help;
    HWND window = reinterpret_cast<HWND>(0x42);
    help.answers.push_back(window);
    HH_AKLINK link{32, FALSE, L"S100200", nullptr, nullptr, nullptr, nullptr, TRUE};
    EXPECT_EQ(
        HtmlHelpW(nullptr, L"Errors.chm", HH_KEYWORD_LOOKUP, reinterpret_cast<DWORD_PTR>(&link)),
        window);
    HH_FTS_QUERY query{32, FALSE, nullptr, 0, FALSE, FALSE, FALSE, L""};
    EXPECT_EQ(
        HtmlHelpW(window, L"Main.chm>W", HH_DISPLAY_SEARCH, reinterpret_cast<DWORD_PTR>(&query)),
        nullptr);
    ASSERT_EQ(help.calls.size(), 2u);
    ASSERT_TRUE(help.calls[0].keywordLink);
    EXPECT_EQ(help.calls[0].keywordLink->keywords, std::wstring(L"S100200"));
    EXPECT_FALSE(help.calls[0].keywordLink->url);
    EXPECT_TRUE(help.calls[0].keywordLink->fIndexOnFail);
    ASSERT_TRUE(help.calls[1].searchQuery);
    EXPECT_EQ(help.calls[1].searchQuery->window, std::wstring());
    EXPECT_EQ(help.calls[1].caller, window);
    EXPECT_EQ(help.calls[1].file, std::wstring(L"Main.chm>W"));
}
