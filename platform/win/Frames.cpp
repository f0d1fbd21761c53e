// CWnd and its frames and views on the in-process window model.
#include "CFrameWnd.h"
#include "CMDIChildWnd.h"
#include "CMDIFrameWnd.h"
#include "CView.h"
#include "CWinThread.h"
#include "WinModel.h"

// Maps window objects onto handles of the window model. Create registers the object as the owner
// of its handle, which is how FromHandle gets from a handle back to the object, and
// windowDestroyed cuts that link from the object's side. Frames keep plain pointers to their
// active view and active child, and the destructors of views and child frames clear them. Those
// destructors run before this one, while the handle they need to find their parent frame is still
// there.
CWnd::~CWnd() {
    DestroyWindow();
}

BOOL CWnd::Create(LPCWSTR, LPCWSTR windowName, DWORD style, const RECT&, CWnd* parent, UINT) {
    if (m_hWnd) win_model::misuse("CWnd::Create: the window exists already");
    m_hWnd =
        win_model::createWindow(windowName ? windowName : L"", parent ? parent->m_hWnd : nullptr,
                                (style & WS_VISIBLE) != 0, this);
    return TRUE;
}

BOOL CWnd::DestroyWindow() {
    return m_hWnd ? ::DestroyWindow(m_hWnd) : FALSE;
}

// With the handle cleared, a later CWnd::DestroyWindow, such as the one in the destructor, returns
// FALSE and does nothing. The thread's main window pointer is cleared too, so it does not outlive
// the window.
void win_model::windowDestroyed(CWnd& owner) {
    owner.m_hWnd = nullptr;
    CWinThread* thread = AfxGetThread();
    if (thread && thread->m_pMainWnd == &owner) thread->m_pMainWnd = nullptr;
}

void CWnd::GetWindowText(CString& text) const {
    int length = GetWindowTextLengthW(m_hWnd);
    // The size passed counts the terminating null, the returned length does not: for "Help" the
    // call gets 5 and returns 4.
    int copied = GetWindowTextW(m_hWnd, text.GetBufferSetLength(length), length + 1);
    text.ReleaseBuffer(copied);
}

void CWnd::SetWindowText(LPCWSTR text) {
    SetWindowTextW(m_hWnd, text);
}

BOOL CWnd::ShowWindow(int command) {
    return ::ShowWindow(m_hWnd, command);
}

BOOL CWnd::IsWindowVisible() const {
    return ::IsWindowVisible(m_hWnd);
}

CWnd* CWnd::GetParent() const {
    return FromHandle(::GetParent(m_hWnd));
}

CFrameWnd* CWnd::GetParentFrame() const {
    // The search starts at the parent, so a frame never finds itself; GetMDIFrame relies on this
    // to get from a child frame to the frame around it.
    for (HWND parent = ::GetParent(m_hWnd); parent; parent = ::GetParent(parent))
        if (auto* frame = DYNAMIC_DOWNCAST(CFrameWnd, FromHandle(parent))) return frame;
    return nullptr;
}

CWnd* CWnd::FromHandle(HWND window) {
    return win_model::ownerOf(window);
}

BOOL CFrameWnd::Create(LPCWSTR className, LPCWSTR windowName, DWORD style, const RECT& rect,
                       CWnd* parent, UINT id) {
    m_strTitle = windowName;
    return CWnd::Create(className, windowName, style, rect, parent, id);
}

CFrameWnd* CFrameWnd::GetActiveFrame() {
    return this;
}

void CFrameWnd::SetActiveView(CView* view, BOOL) {
    m_pViewActive = view;
}

CView::~CView() {
    CFrameWnd* frame = GetParentFrame();
    if (frame && frame->GetActiveView() == this) frame->SetActiveView(nullptr);
}

CFrameWnd* CMDIFrameWnd::GetActiveFrame() {
    CFrameWnd* child = m_pActiveChild;
    return child ? child : this;
}

CMDIChildWnd* CMDIFrameWnd::MDIGetActive(BOOL* maximized) const {
    if (maximized) *maximized = FALSE;
    return m_pActiveChild;
}

void CMDIFrameWnd::MDIActivate(CMDIChildWnd* child) {
    // Null is accepted and leaves no child active, after which GetActiveFrame returns the MDI
    // frame itself.
    if (child && child->GetMDIFrame() != this)
        win_model::misuse("MDIActivate: not a child frame of this frame");
    m_pActiveChild = child;
}

CMDIChildWnd::~CMDIChildWnd() {
    CMDIFrameWnd* frame = GetMDIFrame();
    if (frame && frame->m_pActiveChild == this) frame->m_pActiveChild = nullptr;
}

CMDIFrameWnd* CMDIChildWnd::GetMDIFrame() const {
    return DYNAMIC_DOWNCAST(CMDIFrameWnd, GetParentFrame());
}
