// ZSettingsFileDamage: the message "NAME:LINE:COLUMN: PROBLEM" and its parts.
#include "ZSettingsFileDamage.h"

#include <string>

ZSettingsFileDamage::ZSettingsFileDamage(const ZString& fileName, unsigned long line,
                                         unsigned long column, const ZString& problem)
    : ZBaseException(fileName + L":" + ZString(std::to_wstring(line)) + L":" +
                     ZString(std::to_wstring(column)) + L": " + problem),
      m_fileName(fileName),
      m_line(line),
      m_column(column),
      m_problem(problem) {}

ZSettingsFileDamage::~ZSettingsFileDamage() = default;
