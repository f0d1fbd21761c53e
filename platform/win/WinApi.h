#pragma once

#include <cstddef>

#include "NkExport.h"

#include "WinTypes.h"

// The Win32 functions of this platform. They follow the semantics of Windows where callers rely
// on them; a call that Windows would answer with an error answers the same way here.

/// Errors.
NK_EXPORT DWORD GetLastError();
NK_EXPORT void SetLastError(DWORD error);
/// Fills the bytes with zeros in a way the compiler cannot drop as a dead store: for buffers that
/// held secrets, before they are freed.
NK_EXPORT void SecureZeroMemory(LPVOID destination, std::size_t length);

/// Windows. A window belongs to the in-process window model; see CWnd for creating one.
NK_EXPORT BOOL IsWindow(HWND window);
NK_EXPORT BOOL IsWindowVisible(HWND window);
/// Hiding the window that has the focus gives the focus to its parent; so does destroying it.
NK_EXPORT BOOL ShowWindow(HWND window, int command);
NK_EXPORT HWND GetParent(HWND window);
NK_EXPORT BOOL DestroyWindow(HWND window);
NK_EXPORT BOOL SetWindowTextW(HWND window, LPCWSTR text);
/// Copies at most maxCount - 1 characters and a NUL; returns the number copied.
NK_EXPORT int GetWindowTextW(HWND window, LPWSTR buffer, int maxCount);
NK_EXPORT int GetWindowTextLengthW(HWND window);
NK_EXPORT HWND GetFocus();
/// Returns the window that had the focus; null takes the focus away. A handle that is not a
/// window fails: null and ERROR_INVALID_WINDOW_HANDLE, the focus unchanged.
NK_EXPORT HWND SetFocus(HWND window);

/// Menus.
NK_EXPORT HMENU CreateMenu();
NK_EXPORT HMENU CreatePopupMenu();
/// Destroys the menu and its sub-menus.
NK_EXPORT BOOL DestroyMenu(HMENU menu);
NK_EXPORT BOOL IsMenu(HMENU menu);
/// With MF_POPUP, item is the sub-menu's handle; otherwise the command id.
NK_EXPORT BOOL AppendMenuW(HMENU menu, UINT flags, UINT_PTR item, LPCWSTR text);
/// MF_BYPOSITION: before the item at position; a position at or past the end, (UINT)-1 among
/// them, appends. MF_BYCOMMAND: before the item with that command id, searched in sub-menus as
/// well; appends to menu when there is none.
NK_EXPORT BOOL InsertMenuW(HMENU menu, UINT position, UINT flags, UINT_PTR item, LPCWSTR text);
/// MF_BYCOMMAND searches sub-menus too and removes the first match only. A removed sub-menu is
/// not destroyed.
NK_EXPORT BOOL RemoveMenu(HMENU menu, UINT position, UINT flags);
/// -1 for an invalid menu.
NK_EXPORT int GetMenuItemCount(HMENU menu);
/// (UINT)-1 for a sub-menu item or a position past the end.
NK_EXPORT UINT GetMenuItemID(HMENU menu, int position);
NK_EXPORT HMENU GetSubMenu(HMENU menu, int position);
/// Without a buffer returns the length; otherwise copies at most maxCount - 1 characters.
NK_EXPORT int GetMenuStringW(HMENU menu, UINT item, LPWSTR buffer, int maxCount, UINT flags);

/// Message boxes go to the installed handler (WinHandlers.h). An owner that is neither null nor
/// a window shows nothing: 0, and ERROR_INVALID_WINDOW_HANDLE.
NK_EXPORT int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);

/// Text. CP_ACP is UTF-8 here, so every UTF-16 code unit takes at least one byte; an unpaired
/// surrogate becomes U+FFFD, or with WC_ERR_INVALID_CHARS fails the call (the size query too):
/// 0 and ERROR_NO_UNICODE_TRANSLATION. A length of -1 means up to and including the NUL; a
/// length of 0 fails with ERROR_INVALID_PARAMETER. A buffer too small gets every whole character
/// that fits, and the call fails with ERROR_INSUFFICIENT_BUFFER.
NK_EXPORT int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR text, int length, LPSTR out,
                                  int outSize, LPCSTR defaultChar, LPBOOL usedDefaultChar);
/// Invalid UTF-8 becomes U+FFFD; characters beyond U+FFFF become surrogate pairs.
NK_EXPORT int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR text, int length, LPWSTR out,
                                  int outSize);

/// Libraries. A Windows-style name is mapped to a shared library: backslashes become slashes, a
/// name without an extension gets ".dll", and "Name.dll" (any case) becomes "libName.so". A name
/// without a directory is looked for beside this platform's own libraries first, then where the
/// system's loader looks. Loading runs the library's static constructors, then its exported
/// DllMain with DLL_PROCESS_ATTACH; when that returns FALSE the library is closed again and null
/// returned. Each load is counted; the last FreeLibrary calls DllMain with DLL_PROCESS_DETACH and
/// closes the library, which runs its static destructors.
NK_EXPORT HINSTANCE LoadLibraryW(LPCWSTR fileName);
/// FALSE for null; a handle that is not a loaded library is misuse and throws std::logic_error.
NK_EXPORT BOOL FreeLibrary(HINSTANCE library);
/// Only what the library itself exports, never a name of a library it depends on.
NK_EXPORT void* GetProcAddress(HINSTANCE library, LPCSTR name);
/// Null gives the running program, which carries no string resources.
NK_EXPORT HINSTANCE GetModuleHandleW(LPCWSTR moduleName);

/// String resources, kept in blocks of 16 ids; only the low 16 bits of id count. Copies at most
/// maxCount - 1 characters and a NUL and returns the number copied; with maxCount 1 or below
/// nothing is written and the result is 0. With maxCount 0, buffer receives a read-only pointer
/// to the string (not NUL-terminated) and the result is its length. A string of a block that
/// exists but of length 0 or not given is the empty string, with no error. When the block does
/// not exist: 0, ERROR_RESOURCE_NAME_NOT_FOUND, the buffer untouched. A null buffer: 0 and no
/// error, before anything else is looked at.
NK_EXPORT int LoadStringW(HINSTANCE instance, UINT id, LPWSTR buffer, int maxCount);

/// HTML Help goes to the installed handler (WinHandlers.h).
NK_EXPORT HWND HtmlHelpW(HWND caller, LPCWSTR file, UINT command, DWORD_PTR data);
