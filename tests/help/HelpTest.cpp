// Online help: what each kind of request asks of HTML Help, the info mode's boxes, the error
// numbers' help files, and the working directory during a request.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>

#include "AfInterfaceRegistrator.h"
#include "Afx.h"
#include "INKCallHelp.h"
#include "NKHelp.h"
#include "TempDir.h"
#include "WinTestHandlers.h"
#include "ZBaseException.h"
#include "ZOrbPath.h"
#include "ZSNodeHandle.h"
#include "ZSettings.h"
#include "ZSettingsFaultHook.h"

namespace {

const ZString kMainFileKey = L"USER.SYSTEM.GUI.HELP.MAIN_FILE_NAME";
const ZString kWindowKey = L"USER.SYSTEM.GUI.HELP.MAIN_WINDOW_NAME";
const ZString kErrorFileKey = L"USER.SYSTEM.GUI.HELP.ERROR_FILE_NAME";
const ZString kPrjErrorFileKey = L"USER.SYSTEM.GUI.HELP.PRJ_ERROR_FILE_NAME";
const ZString kInfoKey = L"USER.SYSTEM.GUI.HELP.INFO_STATUS";

const std::wstring kContextQuestion = L"\n\nSoll Online-Hilfe angezeigt werden?";
const std::wstring kIndexQuestion = L"\n\n\nSoll Online-Hilfe angezeigt werden?";

// The windows that HTML Help answers with are real, as a message box needs a real owner.
struct AnswerWindow : CWnd {
    explicit AnswerWindow(LPCWSTR title) { Create(nullptr, title, 0, RECT{}, nullptr, 0); }
};
AnswerWindow g_helpWindow(L"Help");
AnswerWindow g_shownWindow(L"Shown");
const HWND kHelpWindow = g_helpWindow.GetSafeHwnd();
const HWND kShownWindow = g_shownWindow.GetSafeHwnd();

// A record (HH_AKLINK or HH_FTS_QUERY) instead of plain data; its fields are checked apart.
constexpr DWORD_PTR kRecord = ~DWORD_PTR(0);

struct Opened {
    HWND caller;
    std::wstring file;
    UINT command;
    DWORD_PTR data;
};

struct Box {
    HWND owner;
    std::wstring text;
    UINT type;
};

void setString(const ZString& key, const ZString& value) {
    ZSettings::addStringSetting(key, DS_STRING, nullptr, ZSettings::createMissing);
    ZSettings::setStringSetting(key, value, 0);
}

void setInfoMode(std::optional<unsigned> mode) {
    ZSettings::deleteSetting(kInfoKey);
    if (!mode) return;
    ZSettings::addUIntSetting(kInfoKey, DS_UINT, nullptr, ZSettings::createMissing);
    ZSettings::setUIntSetting(kInfoKey, *mode, 0);
}

std::wstring workingDirectory() {
    return ZString::fromUtf8(std::filesystem::current_path().string());
}

HELPINFO request(int type, DWORD_PTR contextId, HWND item) {
    HELPINFO info{};
    info.cbSize = sizeof info;
    info.iContextType = type;
    info.hItemHandle = item;
    info.dwContextId = contextId;
    return info;
}

class Help : public ::testing::Test {
  protected:
    void SetUp() override {
        setOrbPath(base());
        setString(kMainFileKey, L"Main");
        setString(kWindowKey, L"Pane");
        setString(kErrorFileKey, L"Err");
        setString(kPrjErrorFileKey, L"Prj");
        caller.Create(nullptr, L"Caller", WS_VISIBLE, RECT{}, nullptr, 0);
        item.Create(nullptr, L"Span width", WS_VISIBLE, RECT{}, &caller, 0);
        SetFocus(caller.GetSafeHwnd());
        focus.calls.clear();
    }
    void TearDown() override {
        ZSettingsFaultHook::reset();
        ZSNodeHandle(L"USER").clearNode(true);
        SetFocus(nullptr);
    }

    ZString base() const { return ZString::fromUtf8(dir.path().string()); }
    ZString helpFile(const ZString& baseName) const {
        return base() + L"/help/" + baseName + L".chm";
    }
    Opened mainFileOpened() const { return {nullptr, helpFile(L"Main") + L">Pane", 0, 0}; }

    void script(std::initializer_list<HWND> answers) {
        help.calls.clear();
        boxes.calls.clear();
        help.answers.assign(answers);
    }

    void expectOpened(const std::vector<Opened>& expected) const {
        ASSERT_EQ(help.calls.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            const HtmlHelpRecorder::Call& call = help.calls[i];
            EXPECT_EQ(call.caller, expected[i].caller) << "call " << i;
            EXPECT_EQ(call.file, expected[i].file) << "call " << i;
            EXPECT_EQ(call.command, expected[i].command) << "call " << i;
            if (expected[i].data != kRecord) {
                EXPECT_EQ(call.data, expected[i].data) << "call " << i;
            }
        }
    }

    void expectBoxes(const std::vector<Box>& expected) const {
        ASSERT_EQ(boxes.calls.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(boxes.calls[i].owner, expected[i].owner) << "box " << i;
            EXPECT_EQ(boxes.calls[i].text, expected[i].text) << "box " << i;
            EXPECT_EQ(boxes.calls[i].caption, L"HelpInfo") << "box " << i;
            EXPECT_EQ(boxes.calls[i].type, expected[i].type) << "box " << i;
        }
    }

    void expectKeywordLink(std::size_t call, const std::wstring& keyword) const {
        ASSERT_LT(call, help.calls.size());
        const auto& link = help.calls[call].keywordLink;
        ASSERT_TRUE(link);
        EXPECT_EQ(link->cbStruct, 32);
        EXPECT_FALSE(link->fReserved);
        EXPECT_EQ(link->keywords, keyword);
        EXPECT_FALSE(link->url);
        EXPECT_FALSE(link->msgText);
        EXPECT_FALSE(link->msgTitle);
        EXPECT_FALSE(link->window);
        EXPECT_TRUE(link->fIndexOnFail);
    }

    TempDir dir;
    CWnd caller;
    CWnd item;
    HtmlHelpRecorder help;
    MessageBoxRecorder boxes;
    SetFocusRecorder focus;
};

// One request of each kind.
struct Request {
    const char* name;
    std::function<HWND()> call;
};

std::vector<Request> everyRequest(CWnd& item) {
    return {
        {"context",
         [&item] {
             HELPINFO info = request(HELPINFO_WINDOW, 0x51, item.GetSafeHwnd());
             return NKHelp::callHelp(&info, L"Ctx", 0);
         }},
        {"index", [] { return NKHelp::callHelp(L"Span", L"Index.chm"); }},
        {"main", [] { return NKHelp::callMainHelp(HH_DISPLAY_SEARCH); }},
        {"topic", [] { return NKHelp::callHelpTopic(L"Guide.chm::/a.htm"); }},
        {"error", [] { return NKHelp::callErrorHelp(L"S123456", ZString()); }},
    };
}

}  // namespace

TEST_F(Help, InfoModesDescribeContextAndIndexRequests) {
    struct Kind {
        const char* name;
        std::function<HWND()> call;
        std::wstring description;
        std::wstring question;
        Opened shown;
    };
    const Kind kinds[] = {
        {"context",
         [this] {
             HELPINFO info = request(HELPINFO_WINDOW, 0x1a2b, item.GetSafeHwnd());
             return NKHelp::callHelp(&info, L"Ctx", 7);
         },
         L"HelpFile: \t" + helpFile(L"Ctx") + L"\nHelp ID: \t1a2b\nItemText: \t\"Span width\"",
         kContextQuestion,
         {nullptr, helpFile(L"Ctx") + L">Pane", HH_HELP_CONTEXT, 0x1a2b}},
        {"index",
         [] { return NKHelp::callHelp(L"Span", L"/any/Index.chm"); },
         L"HelpFile: \t/any/Index.chm\nIndex: \tSpan\n",
         kIndexQuestion,
         {nullptr, L"/any/Index.chm", HH_KEYWORD_LOOKUP, kRecord}},
    };
    struct Case {
        std::optional<unsigned> mode;
        HWND opened;
        HWND shown;
        bool asks;
        bool reports;
    };
    const Case cases[] = {
        {std::nullopt, kHelpWindow, nullptr, false, false},
        {0, kHelpWindow, nullptr, false, false},
        {1, kHelpWindow, kShownWindow, true, false},
        {1, kHelpWindow, nullptr, true, false},
        {2, kHelpWindow, kShownWindow, false, false},
        {2, kHelpWindow, nullptr, false, true},
        {2, nullptr, nullptr, false, true},
        {3, kHelpWindow, nullptr, false, false},
    };
    for (const Kind& kind : kinds) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(kind.name) + " mode " +
                         (c.mode ? std::to_string(*c.mode) : "missing"));
            setInfoMode(c.mode);
            script({c.opened, c.shown});
            EXPECT_EQ(kind.call(), c.opened);
            Opened shown = kind.shown;
            shown.caller = c.opened;
            expectOpened({mainFileOpened(), shown});
            std::vector<Box> expected;
            if (c.asks)
                expected.push_back(
                    {caller.GetSafeHwnd(), kind.description + kind.question, MB_YESNO});
            if (c.reports) expected.push_back({c.opened, kind.description, MB_OK});
            expectBoxes(expected);
        }
    }
}

TEST_F(Help, AnswerNoCancelsBeforeHtmlHelp) {
    setInfoMode(1);
    HELPINFO info = request(HELPINFO_WINDOW, 0x10, item.GetSafeHwnd());
    const Request requests[] = {
        {"context", [&info] { return NKHelp::callHelp(&info, L"Ctx", 0); }},
        {"index", [] { return NKHelp::callHelp(L"Span", L"Index.chm"); }},
    };
    // A box that could not be shown (0) is no answer No.
    for (int answer : {IDNO, 0}) {
        for (const Request& r : requests) {
            SCOPED_TRACE(std::string(r.name) + " answered " + std::to_string(answer));
            script({kHelpWindow, kShownWindow});
            boxes.answers = {answer};
            EXPECT_EQ(r.call(), answer == IDNO ? nullptr : kHelpWindow);
            EXPECT_EQ(help.calls.empty(), answer == IDNO);
            ASSERT_EQ(boxes.calls.size(), 1u);
            EXPECT_EQ(boxes.calls[0].type, MB_YESNO);
        }
    }
}

TEST_F(Help, RequestsWithoutContextShowNothing) {
    struct Case {
        std::optional<unsigned> mode;
        int type;
        DWORD_PTR contextId;
        std::optional<std::wstring> question;
    };
    const std::wstring windowText =
        L"HelpFile: \t" + helpFile(L"Ctx") + L"\nHelp ID: \t0\nItemText: \t\"Span width\"";
    std::vector<Case> cases;
    for (std::optional<unsigned> mode : {std::optional<unsigned>(), {0u}, {1u}, {2u}, {3u}})
        cases.push_back({mode, HELPINFO_MENUITEM, 0x99, std::nullopt});
    cases.push_back({0, HELPINFO_WINDOW, 0, std::nullopt});
    cases.push_back({1, HELPINFO_WINDOW, 0, windowText + kContextQuestion});
    cases.push_back({2, HELPINFO_WINDOW, 0, std::nullopt});
    cases.push_back({1, 0, 0x99, kContextQuestion});
    for (const Case& c : cases) {
        SCOPED_TRACE("type " + std::to_string(c.type) + " id " + std::to_string(c.contextId) +
                     " mode " + (c.mode ? std::to_string(*c.mode) : "missing"));
        setInfoMode(c.mode);
        script({kHelpWindow, kShownWindow});
        HELPINFO info = request(c.type, c.contextId, item.GetSafeHwnd());
        EXPECT_EQ(NKHelp::callHelp(&info, L"Ctx", 0), nullptr);
        EXPECT_TRUE(help.calls.empty());
        if (c.question)
            expectBoxes({{caller.GetSafeHwnd(), *c.question, MB_YESNO}});
        else
            expectBoxes({});
    }
    script({kHelpWindow});
    EXPECT_EQ(NKHelp::callHelp(nullptr, L"Ctx", 0), nullptr);
    EXPECT_TRUE(help.calls.empty());
}

TEST_F(Help, ItemTextIsAtMost255CharactersOfAWindow) {
    CWnd longItem;
    longItem.Create(nullptr, std::wstring(300, L'w').c_str(), 0, RECT{}, nullptr, 0);
    CWnd gone;
    gone.Create(nullptr, L"gone", 0, RECT{}, nullptr, 0);
    HWND stale = gone.GetSafeHwnd();
    gone.DestroyWindow();
    struct Case {
        HWND item;
        std::wstring shown;
    };
    const Case cases[] = {
        {longItem.GetSafeHwnd(), std::wstring(255, L'w')},
        {stale, L""},
        {nullptr, L""},
    };
    setInfoMode(2);
    for (const Case& c : cases) {
        script({kHelpWindow, nullptr});
        HELPINFO info = request(HELPINFO_WINDOW, 0xff, c.item);
        NKHelp::callHelp(&info, L"Ctx", 0);
        expectBoxes({{kHelpWindow,
                      L"HelpFile: \t" + helpFile(L"Ctx") + L"\nHelp ID: \tff\nItemText: \t\"" +
                          c.shown + L"\"",
                      MB_OK}});
    }
}

TEST_F(Help, OwnerIsTheFocusElseTheThreadsMainWindow) {
    CWinApp app(L"Desk");
    CFrameWnd mainFrame;
    mainFrame.Create(nullptr, L"Desk", WS_VISIBLE, RECT{}, nullptr, 0);
    struct Case {
        HWND focused;
        CWnd* mainWindow;
        HWND owner;
        bool focusedHidden = false;
    };
    const Case cases[] = {
        {caller.GetSafeHwnd(), &mainFrame, caller.GetSafeHwnd()},
        {nullptr, &mainFrame, mainFrame.GetSafeHwnd()},
        {nullptr, nullptr, nullptr},
        // Hidden, the item passes the focus to its parent.
        {item.GetSafeHwnd(), &mainFrame, caller.GetSafeHwnd(), true},
    };
    setInfoMode(1);
    for (const Case& c : cases) {
        SetFocus(c.focused);
        if (c.focusedHidden) ShowWindow(c.focused, SW_HIDE);
        app.m_pMainWnd = c.mainWindow;
        script({kHelpWindow, kShownWindow, kHelpWindow});
        focus.calls.clear();
        NKHelp::callHelp(L"Span", L"Index.chm");
        ASSERT_EQ(boxes.calls.size(), 1u);
        EXPECT_EQ(boxes.calls[0].owner, c.owner);
        NKHelp::callMainHelp(HH_DISPLAY_SEARCH);
        EXPECT_EQ(focus.calls, std::vector<HWND>{c.owner}) << "search gives the owner the focus";
    }
    app.m_pMainWnd = nullptr;
}

TEST_F(Help, IndexHelpLooksUpTheKeywordOrShowsTheDefaultTopic) {
    script({kHelpWindow, kShownWindow});
    EXPECT_EQ(NKHelp::callHelp(L"Span", L"Index.chm"), kHelpWindow);
    expectOpened({mainFileOpened(), {kHelpWindow, L"Index.chm", HH_KEYWORD_LOOKUP, kRecord}});
    expectKeywordLink(1, L"Span");
    for (const wchar_t* keyword : {static_cast<const wchar_t*>(nullptr), L""}) {
        script({kHelpWindow, kShownWindow});
        EXPECT_EQ(NKHelp::callHelp(keyword, L"Index.chm"), kHelpWindow);
        expectOpened({mainFileOpened(), {kHelpWindow, L"Index.chm>Pane", HH_DISPLAY_TOPIC, 0}});
    }
}

TEST_F(Help, MainHelpPassesTheCommandAndSearchRecord) {
    setInfoMode(1);
    struct Case {
        unsigned long command;
        DWORD_PTR data;
        bool focuses;
    };
    const Case cases[] = {
        {HH_DISPLAY_TOPIC, 0, false},
        {HH_DISPLAY_SEARCH, kRecord, true},
        {HH_HELP_CONTEXT, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        script({kShownWindow});
        focus.calls.clear();
        EXPECT_EQ(NKHelp::callMainHelp(c.command), kShownWindow);
        expectOpened({{nullptr, helpFile(L"Main") + L">Pane", UINT(c.command), c.data}});
        EXPECT_EQ(focus.calls.size(), c.focuses ? 1u : 0u);
        expectBoxes({});
    }
    script({kShownWindow});
    NKHelp::callMainHelp(HH_DISPLAY_SEARCH);
    ASSERT_TRUE(help.calls[0].searchQuery);
    const HtmlHelpRecorder::SearchQuery& query = *help.calls[0].searchQuery;
    EXPECT_EQ(query.cbStruct, 32);
    EXPECT_FALSE(query.fUniCodeStrings);
    EXPECT_FALSE(query.searchQuery);
    EXPECT_EQ(query.iProximity, 0);
    EXPECT_FALSE(query.fStemmedSearch || query.fTitleOnly || query.fExecute);
    EXPECT_EQ(query.window, std::wstring());

    ZSettings::deleteSetting(kWindowKey);
    script({kShownWindow});
    NKHelp::callMainHelp(HH_DISPLAY_TOPIC);
    expectOpened({{nullptr, helpFile(L"Main") + L">", HH_DISPLAY_TOPIC, 0}});
}

TEST_F(Help, TopicFormsNameAFileOrAPageInIt) {
    struct Case {
        const wchar_t* topic;
        std::wstring file;
    };
    const Case cases[] = {
        {L"Guide", helpFile(L"Guide")},
        {L"Guide.chm", helpFile(L"Guide")},
        {L"Guide.chm::/a.htm", helpFile(L"Guide") + L"::/a.htm"},
        {L"Guide.CHM::/a.htm", helpFile(L"Guide") + L"::/a.htm"},
        {L"Guide::/b.htm", helpFile(L"Guide") + L"::/b.htm"},
        {L"Guide:one:/c.htm", helpFile(L"Guide") + L"::/c.htm"},
        {L"Guide.chm.Chm::/d.htm", helpFile(L"Guide") + L"::/d.htm"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ZString(c.topic).toUtf8());
        script({kHelpWindow, nullptr});
        EXPECT_EQ(NKHelp::callHelpTopic(c.topic), kHelpWindow)
            << "the second call's result is unused";
        expectOpened({mainFileOpened(), {kHelpWindow, c.file + L">Pane", HH_DISPLAY_TOPIC, 0}});
    }
}

TEST_F(Help, ErrorNumbersChooseTheirHelpFile) {
    enum class Shows { Nothing, MainHelp, ErrorFile, ProjectFile };
    struct Case {
        const wchar_t* number;
        bool projectFileConfigured;
        Shows shows;
        bool errorFileConfigured = true;
    };
    const Case cases[] = {
        {L"123456", true, Shows::Nothing},
        {L"12345678", true, Shows::Nothing},
        {nullptr, true, Shows::Nothing},
        {L"", true, Shows::Nothing},
        {L"0000000", true, Shows::MainHelp},
        {L"S000000", true, Shows::MainHelp},
        {L"S123456", true, Shows::ErrorFile},
        {L"1234567", true, Shows::ProjectFile},
        {L"s123456", true, Shows::ProjectFile},
        {L"s000000", true, Shows::ProjectFile},
        {L"1234567", false, Shows::MainHelp},
        {L"S123456", false, Shows::ErrorFile},
        {L"1234567", true, Shows::ProjectFile, false},
    };
    IAfInterface* made = AfInterfaceRegistry::createInterface(L"INKCallHelp");
    ASSERT_NE(made, nullptr);
    auto* registered = static_cast<INKCallHelp*>(made);
    const std::function<HWND(const wchar_t*)> ways[] = {
        [](const wchar_t* number) { return NKHelp::callErrorHelp(number, L"ignored"); },
        [](const wchar_t* number) { return callErrorHelp(number, L"ignored"); },
        [registered](const wchar_t* number) {
            return registered->showErrorHelp(ZString(number), L"ignored");
        },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ZString(c.number).toUtf8() + (c.projectFileConfigured ? "" : " without PRJ") +
                     (c.errorFileConfigured ? "" : " without the error file"));
        if (c.projectFileConfigured)
            setString(kPrjErrorFileKey, L"Prj");
        else
            ZSettings::deleteSetting(kPrjErrorFileKey);
        if (c.errorFileConfigured)
            setString(kErrorFileKey, L"Err");
        else
            ZSettings::deleteSetting(kErrorFileKey);
        for (const auto& way : ways) {
            script({kHelpWindow, kShownWindow});
            HWND result = way(c.number);
            switch (c.shows) {
                case Shows::Nothing:
                    EXPECT_EQ(result, nullptr);
                    expectOpened({});
                    break;
                case Shows::MainHelp:
                    EXPECT_EQ(result, kHelpWindow);
                    expectOpened({mainFileOpened()});
                    break;
                case Shows::ErrorFile:
                case Shows::ProjectFile:
                    EXPECT_EQ(result, kHelpWindow);
                    expectOpened(
                        {mainFileOpened(),
                         {kHelpWindow, helpFile(c.shows == Shows::ErrorFile ? L"Err" : L"Prj"),
                          HH_KEYWORD_LOOKUP, kRecord}});
                    expectKeywordLink(1, c.number);
                    break;
            }
            expectBoxes({});
        }
    }
    made->release();
}

TEST_F(Help, FreeFunctionsEqualTheStaticOperations) {
    setInfoMode(2);
    HELPINFO info = request(HELPINFO_WINDOW, 0x77, item.GetSafeHwnd());
    struct Pair {
        const char* name;
        std::function<HWND()> member;
        std::function<HWND()> free;
    };
    const Pair pairs[] = {
        {"context", [&info] { return NKHelp::callHelp(&info, L"Ctx", 1); },
         [&info] { return callHelp(&info, L"Ctx", 1); }},
        {"index", [] { return NKHelp::callHelp(L"Span", L"Index.chm"); },
         [] { return callHelp(L"Span", L"Index.chm"); }},
        {"main", [] { return NKHelp::callMainHelp(HH_DISPLAY_SEARCH); },
         [] { return callMainHelp(HH_DISPLAY_SEARCH); }},
        {"error", [] { return NKHelp::callErrorHelp(L"1234567", ZString()); },
         [] { return callErrorHelp(L"1234567", ZString()); }},
    };
    for (const Pair& p : pairs) {
        SCOPED_TRACE(p.name);
        script({kHelpWindow, nullptr});
        HWND memberResult = p.member();
        std::vector<HtmlHelpRecorder::Call> memberCalls = help.calls;
        std::vector<MessageBoxRecorder::Call> memberBoxes = boxes.calls;
        script({kHelpWindow, nullptr});
        EXPECT_EQ(p.free(), memberResult);
        ASSERT_EQ(help.calls.size(), memberCalls.size());
        for (std::size_t i = 0; i < memberCalls.size(); ++i) {
            EXPECT_EQ(help.calls[i].caller, memberCalls[i].caller);
            EXPECT_EQ(help.calls[i].file, memberCalls[i].file);
            EXPECT_EQ(help.calls[i].command, memberCalls[i].command);
        }
        ASSERT_EQ(boxes.calls.size(), memberBoxes.size());
        for (std::size_t i = 0; i < memberBoxes.size(); ++i)
            EXPECT_EQ(boxes.calls[i].text, memberBoxes[i].text);
    }
}

TEST_F(Help, MainFileGivenAsAPathIsTheWorkingDirectoryDuringTheCalls) {
    std::filesystem::create_directory(dir.path() / "docs");
    std::wstring docs = ZString::fromUtf8((dir.path() / "docs").string());
    std::wstring slashed = docs + L"/Main.chm";
    std::wstring backslashed = slashed;
    std::replace(backslashed.begin(), backslashed.end(), L'/', L'\\');
    std::wstring before = workingDirectory();
    struct Case {
        std::wstring setting;
        std::wstring mainFile;
        std::wstring during;
    };
    const Case cases[] = {
        {slashed, slashed, docs},
        {backslashed, backslashed, docs},
        {L"Main", helpFile(L"Main"), before},
    };
    for (const Case& c : cases) {
        setString(kMainFileKey, c.setting);
        for (const Request& r : everyRequest(item)) {
            SCOPED_TRACE(std::string(r.name) + " " + ZString(c.setting).toUtf8());
            script({kHelpWindow, kShownWindow});
            r.call();
            ASSERT_FALSE(help.calls.empty());
            EXPECT_EQ(help.calls[0].file, c.mainFile + L">Pane");
            for (const HtmlHelpRecorder::Call& call : help.calls)
                EXPECT_EQ(call.workingDirectory, c.during);
            EXPECT_EQ(workingDirectory(), before);
        }
    }
}

TEST_F(Help, WorkingDirectoryThatCannotBeToldIsNotLeft) {
    std::filesystem::create_directory(dir.path() / "docs");
    std::filesystem::create_directory(dir.path() / "removed");
    setString(kMainFileKey, ZString::fromUtf8((dir.path() / "docs" / "Main.chm").string()));
    std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(dir.path() / "removed");
    std::filesystem::remove(dir.path() / "removed");
    script({kHelpWindow, kShownWindow});
    NKHelp::callHelpTopic(L"Guide");
    std::filesystem::current_path(before);
    ASSERT_EQ(help.calls.size(), 2u);
    EXPECT_EQ(help.calls[0].workingDirectory, L"") << "still in the removed directory, not in docs";
}

TEST_F(Help, WorkingDirectoryIsBackBeforeTheFailureBox) {
    std::filesystem::create_directory(dir.path() / "docs");
    setString(kMainFileKey, ZString::fromUtf8((dir.path() / "docs" / "Main.chm").string()));
    setInfoMode(2);
    std::wstring before = workingDirectory(), atBox;
    MessageBoxHandler recorder =
        SetMessageBoxHandler([&atBox](HWND, const std::wstring&, const std::wstring&, UINT) {
            atBox = workingDirectory();
            return IDOK;
        });
    HELPINFO info = request(HELPINFO_WINDOW, 0x10, item.GetSafeHwnd());
    const Request requests[] = {
        {"context", [&info] { return NKHelp::callHelp(&info, L"Ctx", 0); }},
        {"index", [] { return NKHelp::callHelp(L"Span", L"Index.chm"); }},
    };
    for (const Request& r : requests) {
        script({kHelpWindow, nullptr});
        atBox.clear();
        r.call();
        EXPECT_EQ(atBox, before) << r.name;
    }
    SetMessageBoxHandler(std::move(recorder));
}

TEST_F(Help, WorkingDirectoryIsRestoredWhenARequestThrows) {
    std::filesystem::create_directory(dir.path() / "docs");
    setString(kMainFileKey, ZString::fromUtf8((dir.path() / "docs" / "Main.chm").string()));
    setInfoMode(1);
    std::wstring before = workingDirectory();
    for (const Request& r : everyRequest(item)) {
        SCOPED_TRACE(r.name);
        ZSettingsFaultHook::reset();
        script({kHelpWindow, kShownWindow});
        r.call();
        std::size_t helpCalls = help.calls.size();
        unsigned steps = ZSettingsFaultHook::operationCount();
        ASSERT_GT(steps, 0u);
        for (unsigned step = 1; step <= steps; ++step) {
            ZSettingsFaultHook::reset();
            ZSettingsFaultHook::failAt(step);
            EXPECT_THROW(r.call(), ZBaseException) << "store step " << step;
            EXPECT_EQ(workingDirectory(), before) << "store step " << step;
        }
        ZSettingsFaultHook::reset();
        for (std::size_t failing = 1; failing <= helpCalls; ++failing) {
            std::size_t count = 0;
            HtmlHelpHandler recorder = SetHtmlHelpHandler([&](HWND, LPCWSTR, UINT, DWORD_PTR) {
                if (++count == failing) throw std::runtime_error("help control gone");
                return kHelpWindow;
            });
            EXPECT_THROW(r.call(), std::runtime_error) << "HTML Help call " << failing;
            EXPECT_EQ(workingDirectory(), before) << "HTML Help call " << failing;
            SetHtmlHelpHandler(std::move(recorder));
        }
    }
}

TEST_F(Help, OutsideTextIsNeverAFormat) {
    const ZString outside = L"%s%n%x%%" + ZString(std::wstring(10000, L'z'));
    CWnd outsideItem;
    outsideItem.Create(nullptr, outside.c_str(), 0, RECT{}, nullptr, 0);
    setInfoMode(2);

    script({kHelpWindow, nullptr});
    HELPINFO info = request(HELPINFO_WINDOW, 0xabc, outsideItem.GetSafeHwnd());
    NKHelp::callHelp(&info, outside, 0);
    expectBoxes({{kHelpWindow,
                  L"HelpFile: \t" + helpFile(outside) + L"\nHelp ID: \tabc\nItemText: \t\"" +
                      outside.mid(0, 255) + L"\"",
                  MB_OK}});

    script({kHelpWindow, nullptr});
    NKHelp::callHelp(outside.c_str(), outside);
    expectBoxes(
        {{kHelpWindow, L"HelpFile: \t" + outside + L"\nIndex: \t" + outside + L"\n", MB_OK}});

    setInfoMode(1);
    script({kHelpWindow, nullptr});
    NKHelp::callHelp(outside.c_str(), outside);
    expectBoxes({{caller.GetSafeHwnd(),
                  L"HelpFile: \t" + outside + L"\nIndex: \t" + outside + L"\n" + kIndexQuestion,
                  MB_YESNO}});
}
