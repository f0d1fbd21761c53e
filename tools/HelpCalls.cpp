// HTML Help calls and message boxes of the host's help requests, told as lines of text.
#include "HelpCalls.h"

#include <unistd.h>

#include <cstdio>
#include <iostream>

#include "Printable.h"
#include "WinApi.h"

namespace {

// While a HelpCalls object lives, its own handlers stand in for the HTML Help, message box and
// trace handlers, and its destructor puts the former ones back. htmlHelp passes a call on to the
// former handler when pages are shown, remembers the file and the window, and reports the call,
// then the sentences traced meanwhile. messageBox reports a box line by line, gets the answer from
// the callback and reports that too. The small functions before them turn commands, data, styles
// and answers into text.
std::string commandName(UINT command) {
    switch (command) {
        case HH_DISPLAY_TOPIC:
            return "HH_DISPLAY_TOPIC";
        case HH_DISPLAY_SEARCH:
            return "HH_DISPLAY_SEARCH";
        case HH_KEYWORD_LOOKUP:
            return "HH_KEYWORD_LOOKUP";
        case HH_HELP_CONTEXT:
            return "HH_HELP_CONTEXT";
        default:
            return std::to_string(command);
    }
}

std::string hex(DWORD_PTR value) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(value));
    return text;
}

std::string dataOf(UINT command, DWORD_PTR data) {
    // Zero is dealt with first because two of the branches below read data as a pointer to a
    // structure.
    if (data == 0) return "0";
    if (command == HH_HELP_CONTEXT) return "context " + hex(data);
    if (command == HH_KEYWORD_LOOKUP) {
        const auto* link = reinterpret_cast<const HH_AKLINK*>(data);
        return "keywords " + quoted(link->pszKeywords) +
               (link->fIndexOnFail ? ", index when not found" : "");
    }
    if (command == HH_DISPLAY_SEARCH) {
        const auto* query = reinterpret_cast<const HH_FTS_QUERY*>(data);
        return "search query " + quoted(query->pszSearchQuery);
    }
    return hex(data);
}

std::string styleName(UINT type) {
    // The mask leaves out the icon and default button bits, so MB_YESNO with MB_ICONQUESTION is
    // still told as MB_YESNO.
    switch (type & MB_TYPEMASK) {
        case MB_YESNO:
            return "MB_YESNO";
        case MB_OKCANCEL:
            return "MB_OKCANCEL";
        case MB_YESNOCANCEL:
            return "MB_YESNOCANCEL";
        default:
            return "MB_OK";
    }
}

std::string answerName(int answer) {
    switch (answer) {
        case IDYES:
            return "IDYES";
        case IDNO:
            return "IDNO";
        case IDCANCEL:
            return "IDCANCEL";
        case IDOK:
            return "IDOK";
        default:
            return std::to_string(answer);
    }
}

// A box's tabs line its texts up; other control characters are shown escaped.
std::string printableWithTabs(const ZString& line) {
    std::string out;
    ZString::size_type from = 0;
    // Each round copies the text before a tab and the tab itself, then goes on behind it. For "a",
    // tab, "b" the loop adds "a" and the tab, and the return adds "b".
    for (ZString::size_type tab; (tab = line.find(L'\t', from)) != ZString::npos; from = tab + 1)
        out += printable(line.mid(from, tab - from)) + "\t";
    return out + printable(line.mid(from));
}

}  // namespace

HelpCalls::HelpCalls(Report report, AnswerBox answerBox, Pages pages)
    : m_report(std::move(report)), m_answerBox(std::move(answerBox)), m_pages(pages) {
    // The handler in place, the one HTML Help has in the host, goes on doing the work.
    m_previousHtmlHelp =
        SetHtmlHelpHandler([this](HWND caller, LPCWSTR file, UINT command, DWORD_PTR data) {
            return htmlHelp(caller, file, command, data);
        });
    m_previousBox = SetMessageBoxHandler(
        [this](HWND owner, const std::wstring& text, const std::wstring& caption, UINT type) {
            return messageBox(owner, text, caption, type);
        });
    m_previousTrace = SetHtmlHelpTraceHandler(
        [this](const std::string& sentence) { m_traced.push_back(sentence); });
}

HelpCalls::~HelpCalls() {
    // The handlers capture this, so none may stay in place after the object ends. When two such
    // objects are nested, the inner one must end first, or it would put back a handler of an
    // object that is gone.
    SetHtmlHelpTraceHandler(std::move(m_previousTrace));
    SetMessageBoxHandler(std::move(m_previousBox));
    SetHtmlHelpHandler(std::move(m_previousHtmlHelp));
}

std::string HelpCalls::windowName(HWND window) {
    if (!window) return "none";
    int length = GetWindowTextLengthW(window);
    // One unit more than the length, for the null that GetWindowTextW writes. The resize then cuts
    // the text to the count really copied, which may be smaller than the length announced.
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(window, text.data(), length + 1)));
    return quoted(ZString(text));
}

ZString HelpCalls::fileOnly(const ZString& file) {
    // "base.chm::/page.htm>main" first becomes "base.chm::/page.htm" and then "base.chm".
    ZString name = file.mid(0, file.find(L'>'));
    return name.mid(0, name.find(L"::"));
}

int HelpCalls::askOnTerminal(UINT type) {
    int fallback = DefaultMessageBoxAnswer(type);
    // Only a Yes/No box is asked, and only on a terminal, so a run with piped input does not wait
    // for an answer.
    if (!::isatty(STDIN_FILENO) || (type & MB_TYPEMASK) != MB_YESNO) return fallback;
    std::printf("Answer (yes/no): ");
    std::fflush(stdout);
    std::string answer;
    // The end of input or an empty line takes the default answer. Otherwise the first letter
    // decides, and any letter but y or n takes the default as well.
    if (!std::getline(std::cin, answer) || answer.empty()) return fallback;
    if (answer[0] == 'y' || answer[0] == 'Y') return IDYES;
    if (answer[0] == 'n' || answer[0] == 'N') return IDNO;
    return fallback;
}

HWND HelpCalls::htmlHelp(HWND caller, LPCWSTR file, UINT command, DWORD_PTR data) {
    ZString fileName(file);
    // The former handler runs before the report, because the reported line ends with its result
    // and because the trace handler fills m_traced during this call.
    HWND window =
        m_pages == Pages::shown ? m_previousHtmlHelp(caller, file, command, data) : nullptr;
    m_lastFile = fileOnly(fileName);
    m_lastWindow = window;
    m_report("HtmlHelpW(caller " + windowName(caller) + ", file " + quoted(fileName) + ", " +
             commandName(command) + ", data " + dataOf(command, data) +
             ") = " + windowName(window));
    // What HTML Help traced while it worked, after the call it belongs to.
    for (const std::string& sentence : m_traced)
        m_report("HTML Help: " + printable(ZString::fromFileName(sentence)));
    // Emptied so that the next call does not report these sentences again.
    m_traced.clear();
    return window;
}

int HelpCalls::messageBox(HWND owner, const std::wstring& text, const std::wstring& caption,
                          UINT type) {
    m_report("MessageBoxW(owner " + windowName(owner) + ", caption " + quoted(caption) + ", " +
             styleName(type) + ")");
    ZString shown(text);
    ZString line;
    // The added newline makes the loop report the last line too. Text without a newline gives one
    // line, and empty text gives one empty line.
    for (wchar_t unit : shown + L"\n") {
        if (unit != L'\n') {
            line += unit;
            continue;
        }
        m_report("  | " + printableWithTabs(line));
        line.clear();
    }
    int answer = m_answerBox(shown, type);
    m_report("  = " + answerName(answer));
    return answer;
}
