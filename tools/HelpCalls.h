#pragma once

#include <functional>
#include <string>
#include <vector>

#include "WinHandlers.h"
#include "ZString.h"

/// The HTML Help calls and message boxes of the help requests made while it lives: each is told
/// as one line of text, and a box is answered by answerBox. With Pages::shown, HTML Help then does
/// what it does for the host (it reads the help file and shows the page) and what it traces is
/// told as a line "HTML Help: SENTENCE"; with Pages::notShown, for a caller that only wants to know
/// which files the requests name, no help file is read and each call is answered with null.
class HelpCalls {
  public:
    using Report = std::function<void(const std::string& line)>;
    using AnswerBox = std::function<int(const ZString& text, UINT type)>;

    enum class Pages { shown, notShown };

    HelpCalls(Report report, AnswerBox answerBox, Pages pages = Pages::notShown);
    HelpCalls(const HelpCalls&) = delete;
    HelpCalls& operator=(const HelpCalls&) = delete;
    ~HelpCalls();

    /// The file of the last HTML Help call, without the window type; empty when there was none.
    const ZString& lastFile() const { return m_lastFile; }
    /// What the last HTML Help call returned; null when there was none.
    HWND lastWindow() const { return m_lastWindow; }

    /// "none", or the window's text in quotes.
    static std::string windowName(HWND window);
    /// The name as HTML Help reads it: without ">window" and without "::topic".
    static ZString fileOnly(const ZString& file);
    /// Asks on the terminal when standard input is one; otherwise the box's default answer.
    static int askOnTerminal(UINT type);

  private:
    HWND htmlHelp(HWND caller, LPCWSTR file, UINT command, DWORD_PTR data);
    int messageBox(HWND owner, const std::wstring& text, const std::wstring& caption, UINT type);

    Report m_report;
    AnswerBox m_answerBox;
    Pages m_pages;
    ZString m_lastFile;
    std::vector<std::string> m_traced;
    HWND m_lastWindow = nullptr;
    // The handlers these replace; HTML Help's goes on doing the work.
    HtmlHelpHandler m_previousHtmlHelp;
    MessageBoxHandler m_previousBox;
    HtmlHelpTraceHandler m_previousTrace;
};
