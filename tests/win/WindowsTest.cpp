// Windows: text, visibility, focus, frames and views, message boxes and code page conversion.
#include <gtest/gtest.h>
#include <unistd.h>

#include "Afx.h"
#include "WinHandlers.h"
#include "WinTestHandlers.h"

// Drives windows through both their handles and their MFC objects and checks that the two views
// stay in step, above all when a window is destroyed. Several tests keep a handle past its
// window's end to see calls on it fail with ERROR_INVALID_WINDOW_HANDLE. Focus, last error,
// observer and message box handler are shared state, so tests set a known value first and put a
// replaced observer or handler back. The conversion tests check the returned size, and where it
// matters the last error and the bytes left in the output.
TEST(Windows, TextVisibilityAndFocus) {
    CWnd parent, child;
    parent.Create(nullptr, L"Parent", 0, RECT{}, nullptr, 0);
    child.Create(nullptr, L"Child text", WS_CHILD | WS_VISIBLE, RECT{}, &parent, 1);
    EXPECT_TRUE(IsWindow(child.m_hWnd));
    EXPECT_FALSE(IsWindowVisible(child.m_hWnd)) << "a hidden parent hides its children";
    parent.ShowWindow(SW_SHOW);
    EXPECT_TRUE(IsWindowVisible(child.m_hWnd));

    wchar_t buffer[6];
    // The size of 6 includes the NUL, so five characters of "Child text" fit.
    EXPECT_EQ(GetWindowTextW(child.m_hWnd, buffer, 6), 5);
    EXPECT_EQ(std::wstring(buffer), L"Child");
    CString text;
    child.GetWindowText(text);
    EXPECT_EQ(text, L"Child text");
    EXPECT_EQ(child.GetParent(), &parent);

    // The return value is the window that had the focus before, here none. Null can also mean
    // failure, so GetFocus is checked as well.
    EXPECT_EQ(SetFocus(child.m_hWnd), nullptr);
    EXPECT_EQ(GetFocus(), child.m_hWnd);
    // Copied now because destroying the parent clears the handle in the child's object.
    HWND stale = child.m_hWnd;
    parent.DestroyWindow();
    EXPECT_FALSE(IsWindow(stale)) << "children go with their parent";
    EXPECT_EQ(child.GetSafeHwnd(), nullptr) << "the child's object lets go of its handle";
    EXPECT_EQ(GetFocus(), nullptr);
    EXPECT_EQ(GetWindowTextW(stale, buffer, 6), 0);
    // The buffer still held "Child" from the earlier call, so this shows that a failed call
    // empties it.
    EXPECT_EQ(buffer[0], L'\0');
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

TEST(Windows, SetFocusOnAHandleThatIsNoWindowFailsAndKeepsTheFocus) {
    CWnd window, gone;
    window.Create(nullptr, L"Window", WS_VISIBLE, RECT{}, nullptr, 0);
    gone.Create(nullptr, L"Gone", WS_VISIBLE, RECT{}, nullptr, 0);
    HWND stale = gone.m_hWnd;
    gone.DestroyWindow();
    SetFocus(window.m_hWnd);
    // SetFocus returns null both on failure and when nothing had the focus; clearing the last
    // error first makes the failure recognisable.
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(SetFocus(stale), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
    EXPECT_EQ(GetFocus(), window.m_hWnd);
    EXPECT_EQ(SetFocus(nullptr), window.m_hWnd) << "null takes the focus away";
    EXPECT_EQ(GetFocus(), nullptr);
}

TEST(Windows, TheFocusOfAHiddenOrDestroyedWindowGoesToItsParent) {
    enum class Step { Hide, Destroy };
    struct Case {
        const char* what;
        Step step;
        int focused;  // 0: top, 1: middle, 2: bottom, 3: the other top window
        int acted;
        int focusAfter;  // -1: none
    };
    // Windows 0, 1 and 2 form a chain of parent and child, and 3 stands apart. The focus moves to
    // the parent of the window acted on, not simply to the parent of the focused one: with 2
    // focused, destroying 1 gives 0, and destroying 0 gives none because it has no parent. Acting
    // on window 3 leaves the focus alone.
    const Case cases[] = {
        {"hidden", Step::Hide, 2, 2, 1},
        {"destroyed", Step::Destroy, 2, 2, 1},
        {"a top window hidden", Step::Hide, 0, 0, -1},
        {"another window hidden", Step::Hide, 2, 3, 2},
        {"another window destroyed", Step::Destroy, 1, 3, 1},
        {"its parent's parent destroyed", Step::Destroy, 2, 0, -1},
        {"its parent destroyed", Step::Destroy, 2, 1, 0},
    };
    for (const Case& c : cases) {
        // New windows for each case, since the steps hide or destroy them. Array elements are
        // destroyed last to first, so children go before their parents.
        CWnd windows[4];
        windows[0].Create(nullptr, L"Top", WS_VISIBLE, RECT{}, nullptr, 0);
        windows[1].Create(nullptr, L"Middle", WS_CHILD | WS_VISIBLE, RECT{}, &windows[0], 1);
        windows[2].Create(nullptr, L"Bottom", WS_CHILD | WS_VISIBLE, RECT{}, &windows[1], 2);
        windows[3].Create(nullptr, L"Other", WS_VISIBLE, RECT{}, nullptr, 0);
        HWND handles[4];
        // The handles are copied up front because a destroyed window's object no longer holds its
        // own.
        for (int i = 0; i < 4; ++i) handles[i] = windows[i].m_hWnd;
        SetFocus(handles[c.focused]);
        if (c.step == Step::Hide)
            ShowWindow(handles[c.acted], SW_HIDE);
        else
            DestroyWindow(handles[c.acted]);
        EXPECT_EQ(GetFocus(), c.focusAfter < 0 ? nullptr : handles[c.focusAfter]) << c.what;
    }
}

TEST(Windows, TheSetFocusObserverIsToldOfCallsThatSucceededOnceTheFocusMoved) {
    CWnd window, gone;
    window.Create(nullptr, L"Window", WS_VISIBLE, RECT{}, nullptr, 0);
    gone.Create(nullptr, L"Gone", WS_VISIBLE, RECT{}, nullptr, 0);
    HWND stale = gone.m_hWnd;
    gone.DestroyWindow();
    // Done before the observer is installed, so this call is not recorded.
    SetFocus(nullptr);
    std::vector<std::pair<HWND, HWND>> told;  // the window asked for, the focus then
    // The observer notes the focus at the moment it is called. Matching values in a pair show that
    // the focus had already moved.
    SetFocusObserver previous =
        SetSetFocusObserver([&told](HWND asked) { told.emplace_back(asked, GetFocus()); });
    SetFocus(window.m_hWnd);
    SetFocus(stale);
    SetFocus(nullptr);
    // The lambda refers to a local variable, so it must not stay installed after the test returns.
    SetSetFocusObserver(previous);
    // Three calls give two entries: the one with the stale handle failed and is not reported.
    const std::vector<std::pair<HWND, HWND>> expected = {{window.m_hWnd, window.m_hWnd},
                                                         {nullptr, nullptr}};
    EXPECT_EQ(told, expected);
}

TEST(Windows, AMainWindowDestroyedThroughItsHandleIsNoLongerTheApplications) {
    CWinApp app(L"Test host");
    CFrameWnd main;
    main.Create(nullptr, L"Main", WS_VISIBLE, RECT{}, nullptr, 0);
    // The destruction that follows goes through the bare handle and not the frame's own method, so
    // both the frame object and the application have to be told of it.
    app.m_pMainWnd = &main;
    ::DestroyWindow(main.m_hWnd);
    EXPECT_EQ(main.GetSafeHwnd(), nullptr);
    EXPECT_EQ(app.GetMainWnd(), nullptr);
}

TEST(Windows, FramesViewsAndTheApplication) {
    CWinApp app(L"Test host");
    EXPECT_EQ(AfxGetApp(), &app);
    EXPECT_EQ(AfxGetThread(), &app);
    EXPECT_STREQ(app.m_pszAppName, L"Test host");

    CMDIFrameWnd main;
    main.Create(nullptr, L"Main", WS_VISIBLE, RECT{}, nullptr, 0);
    app.m_pMainWnd = &main;
    // With no child active, the main frame counts as its own active frame.
    EXPECT_EQ(main.GetActiveFrame(), &main);
    EXPECT_EQ(main.GetTitle(), L"Main");
    {
        CMDIChildWnd child;
        child.Create(nullptr, L"Doc", WS_CHILD | WS_VISIBLE, RECT{}, &main, 0);
        main.MDIActivate(&child);
        EXPECT_EQ(main.GetActiveFrame(), &child);
        CView view;
        view.Create(nullptr, L"View", WS_CHILD | WS_VISIBLE, RECT{}, &child, 0);
        child.SetActiveView(&view);
        EXPECT_EQ(view.GetParentFrame(), &child);
        EXPECT_EQ(child.GetMDIFrame(), &main);
    }
    EXPECT_EQ(main.GetActiveFrame(), &main) << "a destroyed child frame is no longer active";
    CMDIFrameWnd other;
    other.Create(nullptr, L"Other", 0, RECT{}, nullptr, 0);
    CMDIChildWnd foreign;
    foreign.Create(nullptr, L"Foreign", WS_CHILD, RECT{}, &other, 0);
    // The child belongs to the other main frame, so this one refuses to activate it.
    EXPECT_THROW(main.MDIActivate(&foreign), std::logic_error);
}

TEST(Windows, MessageBoxesGoToTheHandler) {
    // The default is the first button, Yes, unless MB_DEFBUTTON2 selects the second, which is No.
    EXPECT_EQ(DefaultMessageBoxAnswer(MB_YESNO), IDYES);
    EXPECT_EQ(DefaultMessageBoxAnswer(MB_YESNO | MB_DEFBUTTON2), IDNO);
    EXPECT_EQ(DefaultMessageBoxAnswer(MB_OK), IDOK);
    CWnd window;
    window.Create(nullptr, L"Owner", 0, RECT{}, nullptr, 0);
    MessageBoxRecorder boxes;
    // One answer for two boxes: the first call uses it up, and the second falls back to the
    // default button, Yes.
    boxes.answers.push_back(IDNO);
    EXPECT_EQ(MessageBoxW(window.m_hWnd, L"Soll?", L"HelpInfo", MB_YESNO), IDNO);
    EXPECT_EQ(MessageBoxW(nullptr, L"Again", L"HelpInfo", MB_YESNO), IDYES);
    // An assertion that ends the test, because the checks after it index into the calls.
    ASSERT_EQ(boxes.calls.size(), 2u);
    EXPECT_EQ(boxes.calls[0].owner, window.m_hWnd);
    EXPECT_EQ(boxes.calls[0].text, L"Soll?");
    EXPECT_EQ(boxes.calls[0].caption, L"HelpInfo");
    EXPECT_EQ(boxes.calls[0].type, MB_YESNO);
}

TEST(Windows, MessageBoxWithAnOwnerThatIsNoWindowFails) {
    CWnd destroyed;
    destroyed.Create(nullptr, L"Gone", 0, RECT{}, nullptr, 0);
    HWND stale = destroyed.m_hWnd;
    destroyed.DestroyWindow();
    MessageBoxRecorder boxes;
    // One handle is made up and the other belonged to a window. Both fail with 0, which is no
    // button's id, whereas a null owner is allowed.
    for (HWND owner : {reinterpret_cast<HWND>(0x5), stale}) {
        SetLastError(ERROR_SUCCESS);
        EXPECT_EQ(MessageBoxW(owner, L"Soll?", L"HelpInfo", MB_YESNO), 0);
        EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
    }
    EXPECT_TRUE(boxes.calls.empty()) << "nothing is shown";
}

TEST(Windows, AnsiCodePageTakesAtLeastOneBytePerUnit) {
    struct Case {
        std::wstring text;
        int bytes;  // terminating NUL included
    };
    // Counts are UTF-8 bytes plus one for the NUL: 2 + 1 for U+00FC, 3 + 1 for U+65E5 and 4 + 1
    // for the surrogate pair. A lone surrogate is replaced by U+FFFD, which takes 3 + 1.
    const Case cases[] = {
        {L"", 1},
        {L"abc", 4},
        {L"\u00FC", 3},
        {L"\u65E5", 4},
        {std::wstring{wchar_t(0xD83D), wchar_t(0xDE00)}, 5},
        {std::wstring{wchar_t(0xD800)}, 4},
    };
    for (const Case& c : cases) {
        // A null output with size 0 asks for the needed size and writes nothing.
        EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, c.text.c_str(), -1, nullptr, 0, nullptr, nullptr),
                  c.bytes);
        EXPECT_GE(c.bytes, static_cast<int>(c.text.size()) + 1);
    }
    char small[2];
    // "abc" needs four bytes with its NUL, so two are too few.
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, L"abc", -1, small, 2, nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
}

TEST(Windows, WideCharToMultiByteFailsAsWindowsDoes) {
    using namespace std::string_literals;
    const std::wstring unpaired{L'a', wchar_t(0xD800), L'b'};
    const std::wstring paired{L'a', wchar_t(0xD83D), wchar_t(0xDE00)};
    struct Case {
        const char* what;
        std::wstring text;
        int length;
        DWORD flags;
        int outSize;
        int result;
        DWORD error;          // ERROR_SUCCESS: as it was
        std::string written;  // '#' marks untouched bytes
    };
    // A length of -1 includes the NUL. When space runs out, the whole characters before that point
    // stay written: with 5 bytes, "a" and U+00FC take 3, and the 3 bytes of U+65E5 no longer fit.
    // The pair needs 4 bytes after "a", so a size of 4 leaves only "a". One literal is split
    // before "b" because the hex escape would otherwise take it as a further digit.
    const Case cases[] = {
        {"an unpaired surrogate, sized", unpaired, -1, WC_ERR_INVALID_CHARS, 0, 0,
         ERROR_NO_UNICODE_TRANSLATION, "########"},
        {"an unpaired surrogate", unpaired, -1, WC_ERR_INVALID_CHARS, 8, 0,
         ERROR_NO_UNICODE_TRANSLATION, "########"},
        {"an unpaired surrogate replaced", unpaired, -1, 0, 8, 6, ERROR_SUCCESS,
         "a\xEF\xBF\xBD"
         "b\0##"s},
        {"a pair", paired, -1, WC_ERR_INVALID_CHARS, 8, 6, ERROR_SUCCESS, "a\xF0\x9F\x98\x80\0##"s},
        {"a pair that does not fit", paired, -1, 0, 4, 0, ERROR_INSUFFICIENT_BUFFER, "a#######"},
        {"whole characters that fit", L"a\u00FC\u65E5", -1, 0, 5, 0, ERROR_INSUFFICIENT_BUFFER,
         "a\xC3\xBC#####"},
        {"no NUL", L"abc", 3, 0, 2, 0, ERROR_INSUFFICIENT_BUFFER, "ab######"},
        {"a length of 0", L"abc", 0, 0, 8, 0, ERROR_INVALID_PARAMETER, "########"},
        {"a length of 0, sized", L"abc", 0, 0, 0, 0, ERROR_INVALID_PARAMETER, "########"},
    };
    for (const Case& c : cases) {
        char out[8];
        std::fill(std::begin(out), std::end(out), '#');
        SetLastError(ERROR_SUCCESS);
        EXPECT_EQ(WideCharToMultiByte(CP_UTF8, c.flags, c.text.c_str(), c.length,
                                      c.outSize ? out : nullptr, c.outSize, nullptr, nullptr),
                  c.result)
            << c.what;
        EXPECT_EQ(GetLastError(), c.error) << c.what;
        // Compares all eight bytes, so both a written NUL and any byte past the output are
        // checked.
        EXPECT_EQ(std::string(out, sizeof out), c.written) << c.what;
    }
}

TEST(Windows, DefaultMessageBoxAnswersWithTheDefaultButtonWithoutATerminal) {
    // At a terminal the default handler might wait for someone to answer, so the test runs only
    // without one.
    if (isatty(STDIN_FILENO)) GTEST_SKIP() << "standard input is a terminal";
    // Null selects the built-in handler, which is the one under test.
    MessageBoxHandler previous = SetMessageBoxHandler(nullptr);
    testing::internal::CaptureStdout();
    // Holds the same character twice, once as a single element and once as a surrogate pair; both
    // must print as the bytes F0 9F 98 80.
    const std::wstring caption = {L'H', wchar_t(0x1F600), wchar_t(0xD83D), wchar_t(0xDE00)};
    int answer = MessageBoxW(nullptr, L"Soll Online-Hilfe angezeigt werden?", caption.c_str(),
                             MB_YESNO | MB_DEFBUTTON2);
    std::string shown = testing::internal::GetCapturedStdout();
    // Restored before the checks, so it happens whatever their outcome.
    SetMessageBoxHandler(previous);
    EXPECT_EQ(answer, IDNO);
    EXPECT_EQ(shown, "[H\xF0\x9F\x98\x80\xF0\x9F\x98\x80]\nSoll Online-Hilfe angezeigt werden?\n")
        << "an element above 0xFFFF and a surrogate pair print alike";
}
