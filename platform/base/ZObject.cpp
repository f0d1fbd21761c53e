// ZObject's defaults: its class name, and a dump that writes it.
#include "ZObject.h"

#include <ostream>

const char* ZObject::getClassName() const {
    return "ZObject";
}

void ZObject::erase() {}

void ZObject::dump(std::wostream& out, ZContext*) const {
    for (const char* c = getClassName(); *c; ++c) out << static_cast<wchar_t>(*c);
}

void ZObject::dump(std::ostream& out) const {
    out << getClassName();
}
