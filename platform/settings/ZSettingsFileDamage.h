#pragma once

#include "NkExport.h"
#include "ZBaseException.h"
#include "ZString.h"

/// A settings file that was read whole and is not a valid settings file: not well formed, or
/// against the rules of the format. The message is "NAME:LINE:COLUMN: PROBLEM". A file that could
/// not be read, or whose reading ran out of memory, is no damage: that is a plain ZBaseException.
class NK_EXPORT ZSettingsFileDamage : public ZBaseException {
  public:
    /// fileName as messages show it.
    ZSettingsFileDamage(const ZString& fileName, unsigned long line, unsigned long column,
                        const ZString& problem);
    ~ZSettingsFileDamage() override;

    const ZString& fileName() const { return m_fileName; }
    unsigned long line() const { return m_line; }
    unsigned long column() const { return m_column; }
    const ZString& problem() const { return m_problem; }

  private:
    ZString m_fileName;
    unsigned long m_line;
    unsigned long m_column;
    ZString m_problem;
};
