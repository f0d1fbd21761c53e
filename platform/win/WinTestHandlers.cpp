// The recorders that tests install in place of the message box, HTML Help and focus handlers:
// each call is kept, and the answers come from a script.
#include "WinTestHandlers.h"

#include <unistd.h>

#include <climits>
#include <cstring>

#include "Utf8.h"

namespace {

std::optional<std::wstring> copy(LPCWSTR text) {
    return text ? std::optional<std::wstring>(text) : std::nullopt;
}

std::wstring workingDirectory() {
    char buffer[PATH_MAX];
    if (!getcwd(buffer, sizeof buffer)) return std::wstring();
    return utf8::toWide(buffer, std::strlen(buffer), utf8::Invalid::CarryBytes);
}

}  // namespace

MessageBoxRecorder::MessageBoxRecorder()
    : m_previous(SetMessageBoxHandler(
          [this](HWND owner, const std::wstring& text, const std::wstring& caption, UINT type) {
              calls.push_back({owner, text, caption, type});
              if (answers.empty()) return DefaultMessageBoxAnswer(type);
              int answer = answers.front();
              answers.pop_front();
              return answer;
          })) {}

MessageBoxRecorder::~MessageBoxRecorder() {
    SetMessageBoxHandler(std::move(m_previous));
}

HtmlHelpRecorder::HtmlHelpRecorder()
    : m_previous(
          SetHtmlHelpHandler([this](HWND caller, LPCWSTR file, UINT command, DWORD_PTR data) {
              Call call{caller,       copy(file),   command,           data,
                        std::nullopt, std::nullopt, workingDirectory()};
              if (command == HH_KEYWORD_LOOKUP && data) {
                  const auto* link = reinterpret_cast<const HH_AKLINK*>(data);
                  call.keywordLink = KeywordLink{link->cbStruct,          link->fReserved,
                                                 copy(link->pszKeywords), copy(link->pszUrl),
                                                 copy(link->pszMsgText),  copy(link->pszMsgTitle),
                                                 copy(link->pszWindow),   link->fIndexOnFail};
              }
              if (command == HH_DISPLAY_SEARCH && data) {
                  const auto* query = reinterpret_cast<const HH_FTS_QUERY*>(data);
                  call.searchQuery = SearchQuery{
                      query->cbStruct,   query->fUniCodeStrings, copy(query->pszSearchQuery),
                      query->iProximity, query->fStemmedSearch,  query->fTitleOnly,
                      query->fExecute,   copy(query->pszWindow)};
              }
              calls.push_back(std::move(call));
              if (answers.empty()) return HWND(nullptr);
              HWND answer = answers.front();
              answers.pop_front();
              return answer;
          })) {}

HtmlHelpRecorder::~HtmlHelpRecorder() {
    SetHtmlHelpHandler(std::move(m_previous));
}

SetFocusRecorder::SetFocusRecorder()
    : m_previous(SetSetFocusObserver([this](HWND window) { calls.push_back(window); })) {}

SetFocusRecorder::~SetFocusRecorder() {
    SetSetFocusObserver(std::move(m_previous));
}
