#pragma once

#include <functional>
#include <string>

#include "NkExport.h"

#include "WinTypes.h"

/// Where MessageBoxW and HtmlHelpW go. The default message box prints the box on standard output
/// and, when standard input is a terminal, reads the answer there; otherwise it answers with the
/// style's default button. The default HTML Help reads the compiled help file (a relative name
/// against the working directory; "file::/topic" and "file>window" are understood) and answers
/// with the window of the window type, one per type, when the file and the topic are there; null
/// otherwise. The page it shows is extracted to the per-user cache folder.
using MessageBoxHandler = std::function<int(HWND owner, const std::wstring& text,
                                            const std::wstring& caption, UINT type)>;
using HtmlHelpHandler =
    std::function<HWND(HWND caller, LPCWSTR file, UINT command, DWORD_PTR data)>;

/// Told of every SetFocus call that succeeded, with the window asked for, after the focus has
/// moved. None by default.
using SetFocusObserver = std::function<void(HWND window)>;

/// Each returns the handler it replaces; an empty handler restores the default.
NK_EXPORT MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler);
NK_EXPORT HtmlHelpHandler SetHtmlHelpHandler(HtmlHelpHandler handler);
NK_EXPORT SetFocusObserver SetSetFocusObserver(SetFocusObserver observer);

/// The page the default HTML Help shows in a help window, its title and the extracted file.
struct HtmlHelpTopic {
    std::wstring title;
    std::string page;
};
/// False for a window the default HTML Help shows no page in.
NK_EXPORT bool GetHtmlHelpTopic(HWND window, HtmlHelpTopic& topic);

/// Whether the default HTML Help hands each page it shows to the desktop's browser (xdg-open),
/// when a display is present. Off until a host asks.
NK_EXPORT void SetHtmlHelpOpensBrowser(bool opens);

/// Told, in one sentence each, why the default HTML Help showed nothing, or what part of a page
/// it refused. None by default: the viewer says nothing to the program.
using HtmlHelpTraceHandler = std::function<void(const std::string& sentence)>;
NK_EXPORT HtmlHelpTraceHandler SetHtmlHelpTraceHandler(HtmlHelpTraceHandler handler);

/// The answer of a box of that style when nobody chooses: its default button.
NK_EXPORT int DefaultMessageBoxAnswer(UINT type);
