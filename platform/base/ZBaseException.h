#pragma once

#include <exception>
#include <string>

#include "NkExport.h"
#include "ZString.h"

/// A real fault of a host library (the settings store, the OS services). Handlers call
/// fixMessage, which writes the message to the trace, and go on.
class NK_EXPORT ZBaseException : public std::exception {
  public:
    explicit ZBaseException(const ZString& message);
    ~ZBaseException() override;

    const ZString& getMessage() const { return m_message; }
    const char* what() const noexcept override { return m_utf8.c_str(); }
    void fixMessage();
    bool isFixed() const { return m_fixed; }

  private:
    ZString m_message;
    std::string m_utf8;
    bool m_fixed = false;
};
