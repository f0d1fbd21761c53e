#pragma once

#include "NkExport.h"
#include "ZString.h"

/// A file name in Windows or POSIX form: both the backslash and the slash separate its parts, so
/// C:\Help\Main.chm and base\cfg\Base.xml work as well as /opt/app/cfg/Base.xml. The full name
/// is the name with every separator made a slash, as the file system here expects it.
class NK_EXPORT ZFileName {
  public:
    ZFileName(const ZString& name);
    ZFileName(const wchar_t* name);

    /// True when a regular file of that name exists.
    bool existFile() const;
    /// The name with every separator a slash.
    const ZString& getFullName() const { return m_fullName; }
    /// The directory part without a trailing separator ("/" for a file in the root); empty for a
    /// bare file name.
    ZString getDir() const;
    /// The part after the last separator. The extension stays unless stripExtension is true.
    ZString getFileName(bool stripExtension) const;

  private:
    ZString m_fullName;
};
