#pragma once

#include <functional>
#include <string>

#include "NkExport.h"

#include "WinTypes.h"

// Where MessageBoxW and HtmlHelpW go. The default message box prints the box on standard output
// and, when standard input is a terminal, reads the answer there; otherwise it answers with the
// style's default button. The default HTML Help opens a file only when it exists (a relative name
// against the working directory; "file>window" and "file::/topic" are understood) and answers
// with one window per window type, null otherwise.
using MessageBoxHandler = std::function<int(HWND owner, const std::wstring& text,
                                            const std::wstring& caption, UINT type)>;
using HtmlHelpHandler =
    std::function<HWND(HWND caller, LPCWSTR file, UINT command, DWORD_PTR data)>;

// Told of every SetFocus call that succeeded, with the window asked for, after the focus has
// moved. None by default.
using SetFocusObserver = std::function<void(HWND window)>;

// Each returns the handler it replaces; an empty handler restores the default.
NK_EXPORT MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler);
NK_EXPORT HtmlHelpHandler SetHtmlHelpHandler(HtmlHelpHandler handler);
NK_EXPORT SetFocusObserver SetSetFocusObserver(SetFocusObserver observer);

// The answer of a box of that style when nobody chooses: its default button.
NK_EXPORT int DefaultMessageBoxAnswer(UINT type);
