// The calling context that carries the view the user works in.
#include "NkCallingContext.h"

NkCallingContext::NkCallingContext() : AfActionCallingContext(nullptr) {}

NkCallingContext::NkCallingContext(const NkCallingContext& other) = default;

NkCallingContext& NkCallingContext::operator=(const NkCallingContext& other) = default;

NkCallingContext::~NkCallingContext() = default;

CView* NkCallingContext::getActiveView() const {
    return m_activeView;
}

void NkCallingContext::setActiveView(CView* view) {
    m_activeView = view;
}
