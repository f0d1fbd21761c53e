// ZBaseException: the message as a ZString and as UTF-8, written to the trace once by fixMessage.
#include "ZBaseException.h"

#include "ZAssertAndTrace.h"

ZBaseException::ZBaseException(const ZString& message)
    : m_message(message), m_utf8(message.toUtf8()) {}

ZBaseException::~ZBaseException() = default;

void ZBaseException::fixMessage() {
    if (m_fixed) return;
    m_fixed = true;
    ZAssertAndTrace::write({ZTraceRecord::Kind::Exception, "", 0, m_message});
}
