#pragma once

#include "NkExport.h"

/// Root of the MFC classes. Run-time casts between them are C++ dynamic casts.
class NK_EXPORT CObject {
  public:
    CObject() = default;
    CObject(const CObject&) = default;
    CObject& operator=(const CObject&) = default;
    virtual ~CObject();
};

// Null when the object is not of that class.
#define DYNAMIC_DOWNCAST(class_name, object) dynamic_cast<class_name*>(object)
