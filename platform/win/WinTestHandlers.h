#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "WinHandlers.h"

/// For tests: while alive, records every message box and answers as scripted (then with the
/// style's default button).
class MessageBoxRecorder {
  public:
    struct Call {
        HWND owner;
        std::wstring text;
        std::wstring caption;
        UINT type;
    };

    MessageBoxRecorder();
    ~MessageBoxRecorder();
    MessageBoxRecorder(const MessageBoxRecorder&) = delete;
    MessageBoxRecorder& operator=(const MessageBoxRecorder&) = delete;

    std::vector<Call> calls;
    std::deque<int> answers;

  private:
    MessageBoxHandler m_previous;
};

/// For tests: while alive, records every HTML Help call with copies of the records it points to,
/// and answers as scripted (then with null).
class HtmlHelpRecorder {
  public:
    struct KeywordLink {
        int cbStruct;
        BOOL fReserved;
        std::optional<std::wstring> keywords, url, msgText, msgTitle, window;
        BOOL fIndexOnFail;
    };
    struct SearchQuery {
        int cbStruct;
        BOOL fUniCodeStrings;
        std::optional<std::wstring> searchQuery;
        LONG iProximity;
        BOOL fStemmedSearch, fTitleOnly, fExecute;
        std::optional<std::wstring> window;
    };
    struct Call {
        HWND caller;
        std::optional<std::wstring> file;
        UINT command;
        DWORD_PTR data;
        std::optional<KeywordLink> keywordLink;
        std::optional<SearchQuery> searchQuery;
        std::wstring workingDirectory;
    };

    HtmlHelpRecorder();
    ~HtmlHelpRecorder();
    HtmlHelpRecorder(const HtmlHelpRecorder&) = delete;
    HtmlHelpRecorder& operator=(const HtmlHelpRecorder&) = delete;

    std::vector<Call> calls;
    std::deque<HWND> answers;

  private:
    HtmlHelpHandler m_previous;
};

/// For tests: while alive, records the window of every SetFocus call that succeeded.
class SetFocusRecorder {
  public:
    SetFocusRecorder();
    ~SetFocusRecorder();
    SetFocusRecorder(const SetFocusRecorder&) = delete;
    SetFocusRecorder& operator=(const SetFocusRecorder&) = delete;

    std::vector<HWND> calls;

  private:
    SetFocusObserver m_previous;
};
