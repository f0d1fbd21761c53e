// The replaceable handlers of message boxes, HTML Help and SetFocus; by default a message box
// is asked on the terminal.
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <map>
#include <string>

#include "NeverDestroyed.h"
#include "WinApi.h"
#include "WinHandlers.h"
#include "WinModel.h"

namespace {

// Keeps three replaceable handlers for message boxes, HTML Help and focus changes, and routes the
// Win32-style calls to whichever one is installed. MessageBoxW checks the owner window and passes
// the call on; the default handler prints the text and reads the answer from standard input. Both
// that handler and DefaultMessageBoxAnswer take their choices from buttonsOf, so the button order
// there decides which button counts as the default. Each setter hands back the handler it
// replaced, so a caller can restore it later.
struct Button {
    int id;
    const char* label;
};

// The list is never empty, so DefaultMessageBoxAnswer can fall back to index 0.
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
    // Input from a pipe or file is left unread: the text is still printed, but the default button
    // answers at once.
    if (!isatty(STDIN_FILENO)) return fallback;
    std::string choices;
    for (const Button& button : buttons)
        choices += (choices.empty() ? "" : "/") + std::string(button.label);
    std::printf("(%s) ", choices.c_str());
    std::fflush(stdout);
    std::string answer;
    if (!std::getline(std::cin, answer)) return fallback;
    // Only the first character counts and case matters: "n" or "nothing" picks no, while "N" or an
    // empty line gives the default button.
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
    // An empty handler brings the default back, so the message box and help handlers can be called
    // without a test.
    current = next ? std::move(next) : Handler(fallback);
    return previous;
}

}  // namespace

int DefaultMessageBoxAnswer(UINT type) {
    std::vector<Button> buttons = buttonsOf(type);
    // The default button is held in bits 8 and up: MB_DEFBUTTON2 (0x100) gives index 1.
    // MB_DEFBUTTON3 with MB_YESNO gives 2, past the two buttons, so the first one, IDYES, is
    // taken.
    std::size_t index = (type & MB_DEFMASK) >> 8;
    return buttons[index < buttons.size() ? index : 0].id;
}

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler) {
    return replace(messageBoxHandler(), std::move(handler), askOnTerminal);
}

HtmlHelpHandler SetHtmlHelpHandler(HtmlHelpHandler handler) {
    return replace(htmlHelpHandler(), std::move(handler), win_model::viewHelp);
}

// Here an empty observer stays empty instead of bringing back a default; notifySetFocus tests for
// that before calling.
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
