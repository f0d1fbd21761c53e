#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "WinTypes.h"

class CWnd;

/// The in-process model behind the window functions, for this layer's own MFC classes.
namespace win_model {

HWND createWindow(const std::wstring& text, HWND parent, bool visible, CWnd* owner);
/// The MFC object of a window, null for none or an invalid window.
CWnd* ownerOf(HWND window);
/// What MFC does when the window of an object is gone: the object lets go of its handle, and a
/// main window that is gone is no longer the thread's.
void windowDestroyed(CWnd& owner);
/// Tells the installed SetFocus observer of a SetFocus call.
void notifySetFocus(HWND window);
/// What HTML Help does when no handler is installed: the help viewer's answer.
HWND viewHelp(HWND caller, LPCWSTR file, UINT command, DWORD_PTR data);

/// Copies at most maxCount - 1 units of text and a NUL into buffer and returns the number copied,
/// as the Win32 text getters do; without a buffer or room (maxCount <= 0) it writes nothing.
int copyText(std::wstring_view text, LPWSTR buffer, int maxCount);

/// The text of a module's string resource; empty when the module lacks it or has it empty, and
/// for a handle that is no module. Unlike LoadStringW it sets no error.
std::wstring_view stringResource(HINSTANCE instance, UINT id);
/// The module that LoadString takes a string from: the first of MFC's resource chain whose
/// string resource id has text, with that text; null when none has.
HINSTANCE findStringResource(UINT id, std::wstring_view& text);

/// The folder of the platform's own libraries; empty when it cannot be told.
std::string platformDirectory();

/// Whether a regular file of that name exists.
bool isFile(const std::string& path);

/// The file system's and terminal's UTF-8 for this layer's own needs.
std::string utf8(const std::wstring& text);
std::wstring fromUtf8(const std::string& text);
/// File names are bytes: each byte that is not UTF-8 is carried as U+DC80..U+DCFF (Utf8.h).
std::string fileName(const std::wstring& name);
std::wstring fromFileName(const std::string& name);

/// Misuse of the platform by its caller: thrown, never passed over in silence.
[[noreturn]] inline void misuse(const std::string& what) {
    throw std::logic_error(what);
}

}  // namespace win_model
