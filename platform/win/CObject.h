#pragma once

// Root of the MFC classes. Run-time casts between them are C++ dynamic casts.
class CObject {
  public:
    CObject() = default;
    CObject(const CObject&) = default;
    CObject& operator=(const CObject&) = default;
    virtual ~CObject() = default;
};

// Null when the object is not of that class.
#define DYNAMIC_DOWNCAST(class_name, object) dynamic_cast<class_name*>(object)
