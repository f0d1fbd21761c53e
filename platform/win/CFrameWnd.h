#pragma once

#include "CWnd.h"
#include "NkExport.h"

class CView;

class NK_EXPORT CFrameWnd : public CWnd {
  public:
    /// The window name becomes the title.
    BOOL Create(LPCWSTR className, LPCWSTR windowName, DWORD style, const RECT& rect, CWnd* parent,
                UINT id) override;

    CString GetTitle() const { return m_strTitle; }
    void SetTitle(LPCWSTR title) { m_strTitle = title; }

    /// The frame the user works in: this frame itself.
    virtual CFrameWnd* GetActiveFrame();
    CView* GetActiveView() const { return m_pViewActive; }
    void SetActiveView(CView* view, BOOL notify = TRUE);

  protected:
    CString m_strTitle;

  private:
    CView* m_pViewActive = nullptr;
};
