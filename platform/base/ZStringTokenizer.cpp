// ZStringTokenizer: the tokens between separators, empty ones included.
#include "ZStringTokenizer.h"

ZStringTokenizer::ZStringTokenizer(const ZString& text, const ZString& separators)
    : m_text(text), m_separators(separators) {}

unsigned ZStringTokenizer::getTokenCount() const {
    if (m_text.empty()) return 0;
    unsigned count = 1;
    for (wchar_t unit : m_text)
        if (m_separators.find(unit) != ZString::npos) ++count;
    return count;
}

bool ZStringTokenizer::first(ZString& token) {
    if (m_text.empty()) return false;
    return tokenAt(0, token);
}

bool ZStringTokenizer::last(ZString& token) {
    if (m_text.empty()) return false;
    ZString::size_type separator = m_text.find_last_of(m_separators);
    token = m_text.mid(separator == ZString::npos ? 0 : separator + 1);
    m_nextStart = ZString::npos;
    return true;
}

bool ZStringTokenizer::next(ZString& token) {
    if (m_nextStart == ZString::npos) return false;
    return tokenAt(m_nextStart, token);
}

bool ZStringTokenizer::tokenAt(ZString::size_type start, ZString& token) {
    ZString::size_type separator = m_text.find_first_of(m_separators, start);
    if (separator == ZString::npos) {
        token = m_text.mid(start);
        m_nextStart = ZString::npos;
    } else {
        token = m_text.mid(start, separator - start);
        m_nextStart = separator + 1;
    }
    return true;
}
