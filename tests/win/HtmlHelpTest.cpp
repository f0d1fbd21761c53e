// The default HTML Help: the pages it shows, its windows, the cache, refused references and the
// browser.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <vector>

#include "TempDir.h"
#include "WinApi.h"
#include "WinTestHandlers.h"

namespace {

const std::string kHelp = NK_SAMPLE_DIR "/help/";
const std::string kBroken = NK_SAMPLE_DIR "/broken/help/";

std::wstring wide(const std::string& text) {
    return std::wstring(text.begin(), text.end());
}

std::wstring windowText(HWND window) {
    wchar_t text[256] = {};
    GetWindowTextW(window, text, 256);
    return text;
}

// The sentences the default HTML Help traces while it lives.
struct Traced {
    Traced() {
        previous =
            SetHtmlHelpTraceHandler([this](const std::string& line) { sentences.push_back(line); });
    }
    ~Traced() { SetHtmlHelpTraceHandler(std::move(previous)); }
    std::vector<std::string> sentences;
    HtmlHelpTraceHandler previous;
};

// A cache folder of the test's own for the pages the default HTML Help extracts.
struct OwnCache {
    OwnCache() {
        const char* old = std::getenv("XDG_CACHE_HOME");
        if (old) previous = old;
        setenv("XDG_CACHE_HOME", dir.path().c_str(), 1);
    }
    ~OwnCache() {
        if (previous)
            setenv("XDG_CACHE_HOME", previous->c_str(), 1);
        else
            unsetenv("XDG_CACHE_HOME");
    }
    TempDir dir;
    std::optional<std::string> previous;
};

HH_AKLINK keywordLink(LPCWSTR keywords, BOOL indexOnFail) {
    return HH_AKLINK{sizeof(HH_AKLINK), FALSE,   keywords, nullptr,
                     nullptr,           nullptr, nullptr,  indexOnFail};
}

struct Shows {
    std::string file;
    UINT command;
    DWORD_PTR data;
    std::wstring caption, title;
    std::string page;
};

}  // namespace

TEST(HtmlHelp, EachRequestShowsItsPageInTheWindowOfItsType) {
    HH_AKLINK loads = keywordLink(L"load cases", FALSE);
    HH_AKLINK second = keywordLink(L"no such keyword; SPAN LENGTH", FALSE);
    HH_AKLINK missing = keywordLink(L"no such keyword", TRUE);
    HH_AKLINK entity = keywordLink(L"beam & column", FALSE);
    HH_AKLINK systemError = keywordLink(L"S000102", FALSE);
    HH_FTS_QUERY search{sizeof(HH_FTS_QUERY), FALSE, nullptr, 0, FALSE, FALSE, FALSE, L""};
    auto data = [](const auto& record) { return reinterpret_cast<DWORD_PTR>(&record); };
    const Shows cases[] = {
        {"EngDesk.chm>main", HH_DISPLAY_TOPIC, 0, L"EngDesk Help", L"Welcome to EngDesk",
         "/start.htm"},
        {"EngDesk.chm", HH_DISPLAY_TOPIC, 0, L"EngDesk Help", L"Welcome to EngDesk", "/start.htm"},
        {"EngDeskErrors.chm>", HH_DISPLAY_TOPIC, 0, L"EngDesk System Errors", L"System errors",
         "/errors.htm"},
        {"EngDesk.chm::/topics/loads.htm>main", HH_DISPLAY_TOPIC, 0, L"EngDesk Help", L"Load cases",
         "/topics/loads.htm"},
        {"EngDesk.chm::topics/loads.htm#top", HH_DISPLAY_TOPIC, 0, L"EngDesk Help", L"Load cases",
         "/topics/loads.htm"},
        // A page without a title of its own has the name the contents give it.
        {"EngDesk.chm::/topics/supports.htm", HH_DISPLAY_TOPIC, 0, L"EngDesk Help", L"Supports",
         "/topics/supports.htm"},
        // A window type that a file opened before defined.
        {"EngDeskErrors.chm>MAIN", HH_DISPLAY_TOPIC, 0, L"EngDesk Help", L"System errors",
         "/errors.htm"},
        {"EngDesk.chm>popup", HH_DISPLAY_TOPIC, 0, L"EngDesk Quick Reference", L"Quick reference",
         "/topics/quickref.htm"},
        {"EngDesk.chm>main", HH_HELP_CONTEXT, 0x2711, L"EngDesk Help", L"Span length",
         "/topics/spans.htm"},
        {"EngDesk.chm>main", HH_HELP_CONTEXT, 0x2712, L"EngDesk Help", L"Load cases",
         "/topics/loads.htm"},
        // A map of another file, compiled with other options.
        {"ProjectErrors.chm", HH_HELP_CONTEXT, 4711, L"Project Errors",
         L"0004711: a beam has no supports", "/errors/0004711.htm"},
        {"EngDesk.chm", HH_KEYWORD_LOOKUP, data(loads), L"EngDesk Help", L"Load cases",
         "/topics/loads.htm"},
        {"EngDesk.chm", HH_KEYWORD_LOOKUP, data(second), L"EngDesk Help", L"Span length",
         "/topics/spans.htm"},
        {"EngDesk.chm", HH_KEYWORD_LOOKUP, data(missing), L"EngDesk Help", L"Index",
         "/EngDesk.hhk.html"},
        {"ProjectErrors.chm", HH_KEYWORD_LOOKUP, data(entity), L"Project Errors",
         L"0004712: a column has no section", "/errors/0004712.htm"},
        {"EngDeskErrors.chm", HH_KEYWORD_LOOKUP, data(systemError), L"EngDesk System Errors",
         L"S000102: the settings cannot be saved", "/S000102.htm"},
        {"EngDesk.chm>main", HH_DISPLAY_SEARCH, data(search), L"EngDesk Help",
         L"Welcome to EngDesk", "/start.htm"},
    };
    for (const Shows& test : cases) {
        Traced traced;
        HWND window = HtmlHelpW(nullptr, wide(kHelp + test.file).c_str(), test.command, test.data);
        ASSERT_NE(window, nullptr) << test.file << " " << test.command << ": "
                                   << (traced.sentences.empty() ? "" : traced.sentences[0]);
        EXPECT_EQ(windowText(window), test.caption) << test.file;
        HtmlHelpTopic topic;
        ASSERT_TRUE(GetHtmlHelpTopic(window, topic));
        EXPECT_EQ(topic.title, test.title) << test.file;
        ASSERT_GE(topic.page.size(), test.page.size());
        EXPECT_EQ(topic.page.substr(topic.page.size() - test.page.size()), test.page);
        EXPECT_TRUE(traced.sentences.empty()) << traced.sentences[0];
    }
}

TEST(HtmlHelp, TheContainerLibraryIsLoadedOnlyByTheFirstHelpRequest) {
    auto loaded = [] { return dlopen("libmspack.so.0", RTLD_NOW | RTLD_NOLOAD) != nullptr; };
    EXPECT_FALSE(loaded());
    HtmlHelpW(nullptr, wide(kHelp + "EngDesk.chm").c_str(), HH_DISPLAY_TOPIC, 0);
    EXPECT_TRUE(loaded());
}

TEST(HtmlHelp, ThePageAndWhatItRefersToAreExtractedBelowTheCache) {
    OwnCache cache;
    HWND window = HtmlHelpW(nullptr, wide(kHelp + "EngDesk.chm::/topics/spans.htm").c_str(),
                            HH_DISPLAY_TOPIC, 0);
    HtmlHelpTopic topic;
    ASSERT_TRUE(GetHtmlHelpTopic(window, topic));
    std::string below = cache.dir.path().string() + "/nktools/help/EngDesk.chm-";
    ASSERT_EQ(topic.page.compare(0, below.size(), below), 0) << topic.page;
    std::string folder =
        topic.page.substr(0, topic.page.size() - std::string("/topics/spans.htm").size());
    EXPECT_NE(TempDir::read(topic.page).find("distance between two supports"), std::string::npos);
    EXPECT_EQ(TempDir::read(folder + "/style.css"), "body { font-family: sans-serif; }\n");
    EXPECT_TRUE(std::filesystem::is_regular_file(folder + "/start.htm"));
}

TEST(HtmlHelp, AKeywordNotFoundShowsTheIndexWithItsTopicsWhenAsked) {
    OwnCache cache;
    HH_AKLINK missing = keywordLink(L"no such keyword", TRUE);
    HWND window = HtmlHelpW(nullptr, wide(kHelp + "ProjectErrors.chm").c_str(), HH_KEYWORD_LOOKUP,
                            reinterpret_cast<DWORD_PTR>(&missing));
    HtmlHelpTopic topic;
    ASSERT_TRUE(GetHtmlHelpTopic(window, topic));
    EXPECT_EQ(topic.title, L"Index");
    std::string page = TempDir::read(topic.page);
    EXPECT_NE(page.find("<li><a href=\"errors/0004712.htm\">beam &amp; column</a></li>"),
              std::string::npos)
        << page;
    std::string folder = topic.page.substr(0, topic.page.rfind('/'));
    EXPECT_TRUE(std::filesystem::is_regular_file(folder + "/errors/0004711.htm"));
}

TEST(HtmlHelp, OneWindowPerWindowTypeIsReused) {
    HWND main = HtmlHelpW(nullptr, wide(kHelp + "EngDesk.chm>main").c_str(), HH_DISPLAY_TOPIC, 0);
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(HtmlHelpW(main, wide(kHelp + "EngDesk.chm::/topics/loads.htm>main").c_str(),
                        HH_DISPLAY_TOPIC, 0),
              main);
    HtmlHelpTopic topic;
    ASSERT_TRUE(GetHtmlHelpTopic(main, topic));
    EXPECT_EQ(topic.title, L"Load cases");
    HWND popup = HtmlHelpW(nullptr, wide(kHelp + "EngDesk.chm>popup").c_str(), HH_DISPLAY_TOPIC, 0);
    EXPECT_NE(popup, main);
    DestroyWindow(main);
    HWND again = HtmlHelpW(nullptr, wide(kHelp + "EngDesk.chm>main").c_str(), HH_DISPLAY_TOPIC, 0);
    EXPECT_TRUE(IsWindow(again));
    EXPECT_FALSE(GetHtmlHelpTopic(main, topic) && main != again);
}

TEST(HtmlHelp, WhatCannotBeShownIsNullWithOneTracedSentence) {
    TempDir dir;
    std::string engDesk = TempDir::read(kHelp + "EngDesk.chm");
    std::string wrongDirectory = engDesk;
    wrongDirectory[0x48] = '\x7f';  // the directory's offset, past the end
    std::string wrongContent = engDesk;
    wrongContent[0x5f] = '\x10';  // the offset of the uncompressed section, past the end
    HH_AKLINK unknown = keywordLink(L"no such keyword", FALSE);
    HH_AKLINK empty = keywordLink(L"", TRUE);
    struct Case {
        std::string file;
        UINT command;
        DWORD_PTR data;
        std::string traced;
    };
    const Case cases[] = {
        {"/no/such/file.chm>main", HH_DISPLAY_TOPIC, 0, "No such file"},
        {dir.write("Empty.chm", ""), HH_DISPLAY_TOPIC, 0, "Empty.chm: "},
        {dir.write("Text.chm", "Stand-in for a help file"), HH_DISPLAY_TOPIC, 0, "Text.chm: "},
        {dir.write("Cut.chm", engDesk.substr(0, 100)), HH_DISPLAY_TOPIC, 0, "Cut.chm: "},
        {dir.write("Half.chm", engDesk.substr(0, engDesk.size() / 2)), HH_DISPLAY_TOPIC, 0,
         "Half.chm: "},
        {dir.write("Directory.chm", wrongDirectory), HH_DISPLAY_TOPIC, 0, "Directory.chm: "},
        {dir.write("Content.chm", wrongContent), HH_DISPLAY_TOPIC, 0, "Content.chm: "},
        {kBroken + "EngDeskErrors.chm", HH_DISPLAY_TOPIC, 0, "EngDeskErrors.chm: "},
        {kBroken + "ProjectErrors.chm", HH_DISPLAY_TOPIC, 0, "system entry is damaged"},
        {kHelp + "EngDesk.chm>nosuch", HH_DISPLAY_TOPIC, 0, "defines no window type \"nosuch\""},
        {kHelp + "EngDesk.chm::/nosuch.htm>main", HH_DISPLAY_TOPIC, 0,
         "has no page \"/nosuch.htm\""},
        {kHelp + "EngDesk.chm::/../../etc/passwd", HH_DISPLAY_TOPIC, 0,
         "leads outside the help file"},
        {kHelp + "EngDesk.chm::/topics/..\\..\\x.htm", HH_DISPLAY_TOPIC, 0, "backslash"},
        {kHelp + "EngDesk.chm>main", HH_HELP_CONTEXT, 0x9999,
         "the context id 0x9999 is not in its map"},
        {kHelp + "EngDeskErrors.chm", HH_HELP_CONTEXT, 0x2711, "has no context map"},
        {kHelp + "EngDesk.chm", HH_KEYWORD_LOOKUP, reinterpret_cast<DWORD_PTR>(&unknown),
         "its index has no keyword \"no such keyword\""},
        {kHelp + "EngDesk.chm", HH_KEYWORD_LOOKUP, reinterpret_cast<DWORD_PTR>(&empty), ""},
        {kHelp + "EngDesk.chm", HH_KEYWORD_LOOKUP, 0, ""},
        {kHelp + "EngDesk.chm", HH_DISPLAY_SEARCH, 0, ""},
        {kHelp + "EngDesk.chm", 0x12, 0, ""},
    };
    for (const Case& test : cases) {
        Traced traced;
        EXPECT_EQ(HtmlHelpW(nullptr, wide(test.file).c_str(), test.command, test.data), nullptr)
            << test.file;
        if (test.traced.empty()) {
            EXPECT_TRUE(traced.sentences.empty()) << test.file;
            continue;
        }
        ASSERT_EQ(traced.sentences.size(), 1u) << test.file;
        EXPECT_NE(traced.sentences[0].find(test.traced), std::string::npos) << traced.sentences[0];
    }
    EXPECT_EQ(HtmlHelpW(nullptr, nullptr, HH_DISPLAY_TOPIC, 0), nullptr);
}

TEST(HtmlHelp, LinksPlacedInTheCacheLeadNoWriteOutsideIt) {
    OwnCache cache;
    std::wstring spans = wide(kHelp + "EngDesk.chm::/topics/spans.htm");
    HtmlHelpTopic topic;
    ASSERT_TRUE(GetHtmlHelpTopic(HtmlHelpW(nullptr, spans.c_str(), HH_DISPLAY_TOPIC, 0), topic));
    namespace fs = std::filesystem;
    fs::path page = topic.page, topics = page.parent_path();
    TempDir outside;
    std::string victim = outside.write("victim.htm", "mine");
    for (const auto& [link, target] :
         {std::pair<fs::path, fs::path>{page, victim}, {topics, outside.path()}}) {
        fs::remove_all(topics);
        if (link == page) fs::create_directory(topics);
        fs::create_symlink(target, link);
        Traced traced;
        EXPECT_EQ(HtmlHelpW(nullptr, spans.c_str(), HH_DISPLAY_TOPIC, 0), nullptr) << link;
        ASSERT_EQ(traced.sentences.size(), 1u) << link;
        EXPECT_NE(traced.sentences[0].find("is a link"), std::string::npos) << traced.sentences[0];
        EXPECT_EQ(TempDir::read(victim), "mine");
        EXPECT_EQ(outside.contents().size(), 1u);
    }
}

TEST(HtmlHelp, ReferencesThatLeadOutsideAreRefusedEachWithASentence) {
    OwnCache cache;
    std::wstring links = wide(kBroken + "Links.chm");
    Traced traced;
    HWND window = HtmlHelpW(nullptr, links.c_str(), HH_DISPLAY_TOPIC, 0);
    HtmlHelpTopic topic;
    ASSERT_TRUE(GetHtmlHelpTopic(window, topic));
    EXPECT_EQ(topic.title, L"Links that lead outside");
    ASSERT_EQ(traced.sentences.size(), 3u);
    for (const std::string& sentence : traced.sentences)
        EXPECT_TRUE(sentence.find("leads outside") != std::string::npos ||
                    sentence.find("backslash") != std::string::npos)
            << sentence;
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(cache.dir.path()))
        files += entry.is_regular_file();
    EXPECT_EQ(files, 1u);

    HH_AKLINK outside = keywordLink(L"outside", TRUE);
    Traced again;
    EXPECT_EQ(
        HtmlHelpW(window, links.c_str(), HH_KEYWORD_LOOKUP, reinterpret_cast<DWORD_PTR>(&outside)),
        nullptr);
    ASSERT_EQ(again.sentences.size(), 1u);
    EXPECT_NE(again.sentences[0].find("\"../../outside.htm\" leads outside"), std::string::npos);
}

// An environment variable set while it lives.
struct Variable {
    Variable(const char* name, const std::string& value) : name(name) {
        if (const char* old = std::getenv(name)) previous = old;
        setenv(name, value.c_str(), 1);
    }
    ~Variable() {
        if (previous)
            setenv(name, previous->c_str(), 1);
        else
            unsetenv(name);
    }
    const char* name;
    std::optional<std::string> previous;
};

TEST(HtmlHelp, TheBrowserGetsThePageAsOneArgumentOnlyWhenAskedAndADisplayIsThere) {
    TempDir bin;
    std::string told = bin.file("told");
    std::string opener =
        bin.write("xdg-open", "#!/bin/sh\nprintf '%s|%s\\n' \"$#\" \"$1\" >> '" + told + "'\n");
    std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
    // A cache folder whose name a shell would read as a command and two words.
    TempDir home;
    std::string cache = home.file("c $(touch pwned) 'q'");
    std::filesystem::create_directory(cache);
    Variable path("PATH", bin.path().string() + ":" + std::getenv("PATH"));
    Variable xdg("XDG_CACHE_HOME", cache);
    Variable wayland("WAYLAND_DISPLAY", "");
    std::wstring spans = wide(kHelp + "EngDesk.chm::/topics/spans.htm");
    struct Case {
        bool asked;
        const char* display;
        bool opened;
    };
    for (const Case& test :
         {Case{false, ":9", false}, Case{true, "", false}, Case{true, ":9", true}}) {
        std::filesystem::remove(told);
        Variable display("DISPLAY", test.display);
        SetHtmlHelpOpensBrowser(test.asked);
        HWND window = HtmlHelpW(nullptr, spans.c_str(), HH_DISPLAY_TOPIC, 0);
        SetHtmlHelpOpensBrowser(false);
        HtmlHelpTopic topic;
        ASSERT_TRUE(GetHtmlHelpTopic(window, topic));
        EXPECT_EQ(TempDir::read(told), test.opened ? "1|" + topic.page + "\n" : "") << test.display;
    }
    EXPECT_FALSE(std::filesystem::exists(bin.file("pwned")));
    EXPECT_FALSE(std::filesystem::exists("pwned"));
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
