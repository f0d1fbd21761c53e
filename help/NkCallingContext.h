#pragma once

#include "AfActionCallingContext.h"
#include "NkExport.h"

class CView;

/// An action's calling context that also carries the view the user works in (not owned).
class NK_EXPORT NkCallingContext : public AfActionCallingContext {
  public:
    NkCallingContext();
    NkCallingContext(const NkCallingContext& other);
    NkCallingContext& operator=(const NkCallingContext& other);
    ~NkCallingContext() override;

    CView* getActiveView() const;
    void setActiveView(CView* view);

  private:
    CView* m_activeView = nullptr;
};
