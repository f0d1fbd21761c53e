#pragma once

#include "CObject.h"
#include "CString.h"
#include "NkExport.h"
#include "WinApi.h"

class CFrameWnd;

/// An MFC window: the object owns its window in the window model and destroys it with itself.
class NK_EXPORT CWnd : public CObject {
  public:
    CWnd() = default;
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;
    ~CWnd() override;

    /// WS_VISIBLE in style makes the window visible. A second Create is misuse.
    virtual BOOL Create(LPCWSTR className, LPCWSTR windowName, DWORD style, const RECT& rect,
                        CWnd* parent, UINT id);
    BOOL DestroyWindow();
    HWND GetSafeHwnd() const { return m_hWnd; }

    void GetWindowText(CString& text) const;
    void SetWindowText(LPCWSTR text);
    BOOL ShowWindow(int command);
    BOOL IsWindowVisible() const;
    CWnd* GetParent() const;
    /// The nearest frame window among the parents.
    CFrameWnd* GetParentFrame() const;

    /// The object of a window of this model, null for a window without one.
    static CWnd* FromHandle(HWND window);

    HWND m_hWnd = nullptr;
};
