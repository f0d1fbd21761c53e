// CObject's destructor.
#include "CObject.h"

CObject::~CObject() = default;
