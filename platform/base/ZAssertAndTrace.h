#pragma once

#include <functional>
#include <string>

#include "NkExport.h"
#include "ZString.h"

/// One report of the trace: a failed assertion, a debug text or a handled exception.
struct ZTraceRecord {
    enum class Kind { Assertion, Debug, Exception };
    Kind kind;
    std::string file;
    int line;
    ZString text;
};

/// Writes assertion reports and debug texts to the trace sink: standard error unless the host
/// (or a test) installs its own.
class NK_EXPORT ZAssertAndTrace {
  public:
    using Sink = std::function<void(const ZTraceRecord&)>;

    ZAssertAndTrace() = default;
    /// The place the debug texts of this object are reported at.
    ZAssertAndTrace(const char* file, int line);

    /// Reports a failed assertion at file and line (a null file counts as empty).
    void outputAssertMsgAct(const char* message, const char* file, int line) const;
    /// The text is written as it is; it is never read as a format.
    void outputDbgFormString(const ZString& text) const;

    /// Installs sink and returns the one it replaces; an empty sink restores standard error.
    static Sink setSink(Sink sink);
    /// Hands the record to the current sink.
    static void write(const ZTraceRecord& record);

  private:
    std::string m_file;
    int m_line = 0;
};

// The failure text of ZASSERT for a condition, as the assertion report carries it.
#define ZASSERT_FAILURE_TEXT(condition) "ZASSERT (" #condition ") failed"

#define ZASSERT(condition)                                                                  \
    do {                                                                                    \
        if (!(condition))                                                                   \
            ZAssertAndTrace().outputAssertMsgAct(ZASSERT_FAILURE_TEXT(condition), __FILE__, \
                                                 __LINE__);                                 \
    } while (false)
