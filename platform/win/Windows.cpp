// The in-process window model: handles, texts, visibility, parents and the focus.
#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include "NeverDestroyed.h"
#include "WinApi.h"
#include "WinModel.h"

namespace {

struct Window {
    std::wstring text;
    bool visible = false;
    HWND parent = nullptr;
    CWnd* owner = nullptr;
};

struct Model {
    std::map<HWND, std::unique_ptr<Window>> windows;
    // Handles are never reused, so a stale one finds nothing.
    std::uintptr_t lastHandle = 0;
    HWND focus = nullptr;
    DWORD lastError = ERROR_SUCCESS;
};

Model& model() {
    static NeverDestroyed<Model> instance;
    return instance.get();
}

Window* find(HWND window) {
    auto found = model().windows.find(window);
    if (found != model().windows.end()) return found->second.get();
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
}

// A hidden or destroyed window that had the focus passes it to its parent.
void passFocusOn(HWND window, const Window& w) {
    if (model().focus == window) model().focus = w.parent;
}

}  // namespace

namespace win_model {

HWND createWindow(const std::wstring& text, HWND parent, bool visible, CWnd* owner) {
    if (parent && !find(parent)) misuse("CreateWindow: the parent is not a window");
    auto window = std::make_unique<Window>();
    window->text = text;
    window->visible = visible;
    window->parent = parent;
    window->owner = owner;
    HWND handle = reinterpret_cast<HWND>(++model().lastHandle);
    model().windows.emplace(handle, std::move(window));
    return handle;
}

CWnd* ownerOf(HWND window) {
    auto found = model().windows.find(window);
    return found == model().windows.end() ? nullptr : found->second->owner;
}

int copyText(std::wstring_view text, LPWSTR buffer, int maxCount) {
    if (!buffer || maxCount <= 0) return 0;
    int count = static_cast<int>(std::min(text.size(), static_cast<std::size_t>(maxCount - 1)));
    std::copy_n(text.data(), count, buffer);
    buffer[count] = L'\0';
    return count;
}

}  // namespace win_model

DWORD GetLastError() {
    return model().lastError;
}

void SetLastError(DWORD error) {
    model().lastError = error;
}

BOOL IsWindow(HWND window) {
    return model().windows.count(window) ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND window) {
    // As on Windows: visible only when the window and all its parents are.
    for (Window* w = find(window); w; w = w->parent ? find(w->parent) : nullptr)
        if (!w->visible) return FALSE;
    return IsWindow(window);
}

BOOL ShowWindow(HWND window, int command) {
    Window* w = find(window);
    if (!w) return FALSE;
    BOOL wasVisible = w->visible ? TRUE : FALSE;
    w->visible = command != SW_HIDE;
    if (command == SW_HIDE) passFocusOn(window, *w);
    return wasVisible;
}

HWND GetParent(HWND window) {
    Window* w = find(window);
    return w ? w->parent : nullptr;
}

BOOL DestroyWindow(HWND window) {
    if (!find(window)) return FALSE;
    std::vector<HWND> children;
    for (const auto& [handle, w] : model().windows)
        if (w->parent == window) children.push_back(handle);
    for (HWND child : children) DestroyWindow(child);
    if (CWnd* owner = find(window)->owner) win_model::windowDestroyed(*owner);
    passFocusOn(window, *find(window));
    model().windows.erase(window);
    return TRUE;
}

BOOL SetWindowTextW(HWND window, LPCWSTR text) {
    Window* w = find(window);
    if (!w) return FALSE;
    w->text = text ? text : L"";
    return TRUE;
}

int GetWindowTextW(HWND window, LPWSTR buffer, int maxCount) {
    Window* w = find(window);
    if (!w) {
        win_model::copyText(std::wstring_view(), buffer, maxCount);
        return 0;
    }
    return win_model::copyText(w->text, buffer, maxCount);
}

int GetWindowTextLengthW(HWND window) {
    Window* w = find(window);
    return w ? static_cast<int>(w->text.size()) : 0;
}

HWND GetFocus() {
    return model().focus;
}

HWND SetFocus(HWND window) {
    if (window && !find(window)) return nullptr;
    HWND previous = model().focus;
    model().focus = window;
    win_model::notifySetFocus(window);
    return previous;
}
