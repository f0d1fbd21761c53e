// File names in Windows or POSIX form: the full name with slashes, its directory and file part.
#include "ZFileName.h"

#include <sys/stat.h>

#include <algorithm>

ZFileName::ZFileName(const ZString& name) : m_fullName(name) {
    std::replace(m_fullName.begin(), m_fullName.end(), L'\\', L'/');
}

ZFileName::ZFileName(const wchar_t* name) : ZFileName(ZString(name)) {}

bool ZFileName::existFile() const {
    struct stat info {};
    return !m_fullName.empty() && stat(m_fullName.toFileName().c_str(), &info) == 0 &&
           S_ISREG(info.st_mode);
}

ZString ZFileName::getDir() const {
    ZString::size_type slash = m_fullName.rfind(L'/');
    if (slash == ZString::npos) return ZString();
    if (slash == 0) return ZString("/");
    return m_fullName.mid(0, slash);
}

ZString ZFileName::getFileName(bool stripExtension) const {
    ZString::size_type slash = m_fullName.rfind(L'/');
    ZString name = m_fullName.mid(slash == ZString::npos ? 0 : slash + 1);
    if (!stripExtension) return name;
    ZString::size_type dot = name.rfind(L'.');
    return dot == ZString::npos || dot == 0 ? name : name.mid(0, dot);
}
