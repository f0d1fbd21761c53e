#include <unistd.h>

#include <climits>
#include <cstdio>
#include <iostream>
#include <map>
#include <string>

#include "NeverDestroyed.h"
#include "WinApi.h"
#include "WinModel.h"
#include "WinTestHandlers.h"

namespace {

struct Button {
    int id;
    const char* label;
};

std::vector<Button> buttonsOf(UINT type) {
    switch (type & MB_TYPEMASK) {
        case MB_OKCANCEL:
            return {{IDOK, "ok"}, {IDCANCEL, "cancel"}};
        case MB_YESNOCANCEL:
            return {{IDYES, "yes"}, {IDNO, "no"}, {IDCANCEL, "cancel"}};
        case MB_YESNO:
            return {{IDYES, "yes"}, {IDNO, "no"}};
        default:
            return {{IDOK, "ok"}};
    }
}

int askOnTerminal(HWND, const std::wstring& text, const std::wstring& caption, UINT type) {
    std::vector<Button> buttons = buttonsOf(type);
    std::printf("[%s]\n%s\n", win_model::utf8(caption).c_str(), win_model::utf8(text).c_str());
    int fallback = DefaultMessageBoxAnswer(type);
    if (!isatty(STDIN_FILENO)) return fallback;
    std::string choices;
    for (const Button& button : buttons)
        choices += (choices.empty() ? "" : "/") + std::string(button.label);
    std::printf("(%s) ", choices.c_str());
    std::fflush(stdout);
    std::string answer;
    if (!std::getline(std::cin, answer)) return fallback;
    for (const Button& button : buttons)
        if (!answer.empty() && answer[0] == button.label[0]) return button.id;
    return fallback;
}

MessageBoxHandler& messageBoxHandler() {
    static NeverDestroyed<MessageBoxHandler> handler(askOnTerminal);
    return handler.get();
}

HtmlHelpHandler& htmlHelpHandler() {
    static NeverDestroyed<HtmlHelpHandler> handler(win_model::viewHelp);
    return handler.get();
}

SetFocusObserver& setFocusObserver() {
    // Never destroyed: static destructors of libraries still reach it at exit.
    static auto* observer = new SetFocusObserver;
    return *observer;
}

template <typename Handler, typename Default>
Handler replace(Handler& current, Handler next, Default fallback) {
    Handler previous = std::move(current);
    current = next ? std::move(next) : Handler(fallback);
    return previous;
}

std::optional<std::wstring> copy(LPCWSTR text) {
    return text ? std::optional<std::wstring>(text) : std::nullopt;
}

std::wstring workingDirectory() {
    char buffer[PATH_MAX];
    return getcwd(buffer, sizeof buffer) ? win_model::fromFileName(buffer) : std::wstring();
}

}  // namespace

int DefaultMessageBoxAnswer(UINT type) {
    std::vector<Button> buttons = buttonsOf(type);
    std::size_t index = (type & MB_DEFMASK) >> 8;
    return buttons[index < buttons.size() ? index : 0].id;
}

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler) {
    return replace(messageBoxHandler(), std::move(handler), askOnTerminal);
}

HtmlHelpHandler SetHtmlHelpHandler(HtmlHelpHandler handler) {
    return replace(htmlHelpHandler(), std::move(handler), win_model::viewHelp);
}

SetFocusObserver SetSetFocusObserver(SetFocusObserver observer) {
    SetFocusObserver previous = std::move(setFocusObserver());
    setFocusObserver() = std::move(observer);
    return previous;
}

void win_model::notifySetFocus(HWND window) {
    if (setFocusObserver()) setFocusObserver()(window);
}

int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
    if (owner && !IsWindow(owner)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    return messageBoxHandler()(owner, text ? text : L"", caption ? caption : L"Error", type);
}

HWND HtmlHelpW(HWND caller, LPCWSTR file, UINT command, DWORD_PTR data) {
    return htmlHelpHandler()(caller, file, command, data);
}

MessageBoxRecorder::MessageBoxRecorder()
    : m_previous(SetMessageBoxHandler(
          [this](HWND owner, const std::wstring& text, const std::wstring& caption, UINT type) {
              calls.push_back({owner, text, caption, type});
              if (answers.empty()) return DefaultMessageBoxAnswer(type);
              int answer = answers.front();
              answers.pop_front();
              return answer;
          })) {}

MessageBoxRecorder::~MessageBoxRecorder() {
    SetMessageBoxHandler(std::move(m_previous));
}

HtmlHelpRecorder::HtmlHelpRecorder()
    : m_previous(
          SetHtmlHelpHandler([this](HWND caller, LPCWSTR file, UINT command, DWORD_PTR data) {
              Call call{caller,       copy(file),   command,           data,
                        std::nullopt, std::nullopt, workingDirectory()};
              if (command == HH_KEYWORD_LOOKUP && data) {
                  const auto* link = reinterpret_cast<const HH_AKLINK*>(data);
                  call.keywordLink = KeywordLink{link->cbStruct,          link->fReserved,
                                                 copy(link->pszKeywords), copy(link->pszUrl),
                                                 copy(link->pszMsgText),  copy(link->pszMsgTitle),
                                                 copy(link->pszWindow),   link->fIndexOnFail};
              }
              if (command == HH_DISPLAY_SEARCH && data) {
                  const auto* query = reinterpret_cast<const HH_FTS_QUERY*>(data);
                  call.searchQuery = SearchQuery{
                      query->cbStruct,   query->fUniCodeStrings, copy(query->pszSearchQuery),
                      query->iProximity, query->fStemmedSearch,  query->fTitleOnly,
                      query->fExecute,   copy(query->pszWindow)};
              }
              calls.push_back(std::move(call));
              if (answers.empty()) return HWND(nullptr);
              HWND answer = answers.front();
              answers.pop_front();
              return answer;
          })) {}

HtmlHelpRecorder::~HtmlHelpRecorder() {
    SetHtmlHelpHandler(std::move(m_previous));
}

SetFocusRecorder::SetFocusRecorder()
    : m_previous(SetSetFocusObserver([this](HWND window) { calls.push_back(window); })) {}

SetFocusRecorder::~SetFocusRecorder() {
    SetSetFocusObserver(std::move(m_previous));
}
