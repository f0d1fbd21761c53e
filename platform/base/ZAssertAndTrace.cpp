// Assertion reports and debug texts, written to the installed trace sink (standard error by
// default).
#include "ZAssertAndTrace.h"

#include <cstdio>

#include "NeverDestroyed.h"

namespace {

void writeToStandardError(const ZTraceRecord& record) {
    static const char* const kKinds[] = {"assertion", "trace", "exception"};
    std::fprintf(stderr, "%s(%d): %s: %s\n", record.file.c_str(), record.line,
                 kKinds[static_cast<int>(record.kind)], record.text.toUtf8().c_str());
}

ZAssertAndTrace::Sink& currentSink() {
    static NeverDestroyed<ZAssertAndTrace::Sink> sink(writeToStandardError);
    return sink.get();
}

}  // namespace

ZAssertAndTrace::ZAssertAndTrace(const char* file, int line)
    : m_file(file ? file : ""), m_line(line) {}

void ZAssertAndTrace::outputAssertMsgAct(const char* message, const char* file, int line) const {
    write({ZTraceRecord::Kind::Assertion, file ? file : "", line, ZString(message)});
}

void ZAssertAndTrace::outputDbgFormString(const ZString& text) const {
    write({ZTraceRecord::Kind::Debug, m_file, m_line, text});
}

ZAssertAndTrace::Sink ZAssertAndTrace::setSink(Sink sink) {
    Sink previous = std::move(currentSink());
    currentSink() = sink ? std::move(sink) : Sink(writeToStandardError);
    return previous;
}

void ZAssertAndTrace::write(const ZTraceRecord& record) {
    currentSink()(record);
}
