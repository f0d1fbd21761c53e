#pragma once

#include "NkExport.h"
#include "ZString.h"

/// Splits a text at any of the given separator characters. Empty tokens are yielded: "a;;b" has
/// the three tokens "a", "" and "b", and "a;" has two. The empty text has no token at all.
class NK_EXPORT ZStringTokenizer {
  public:
    ZStringTokenizer(const ZString& text, const ZString& separators);

    /// One more than the separators in the text; 0 for the empty text.
    unsigned getTokenCount() const;
    /// Each gives false, token untouched, when there is no such token.
    bool first(ZString& token);
    /// The token after the last separator; next gives false after it.
    bool last(ZString& token);
    /// The token after the one last given by first, next or last.
    bool next(ZString& token);

  private:
    bool tokenAt(ZString::size_type start, ZString& token);

    ZString m_text;
    ZString m_separators;
    ZString::size_type m_nextStart = ZString::npos;
};
