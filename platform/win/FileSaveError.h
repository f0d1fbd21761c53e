#pragma once

#include <stdexcept>
#include <string>

#include "NkExport.h"

/// A file that was not replaced: the sentence names the file and why ("NAME: cannot save: the
/// file is read-only"). The file is as it was.
class NK_EXPORT FileSaveError : public std::runtime_error {
  public:
    explicit FileSaveError(const std::string& sentence);
    ~FileSaveError() override;
};
