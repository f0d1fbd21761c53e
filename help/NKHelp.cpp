// Online help in HTML Help: context, index, main, topic and error help, with the info mode's
// question and failure boxes.
#include "NKHelp.h"

#include "Afx.h"
#include "Module.h"
#include "NkSettingKeys.h"
#include "NkStringConversion.h"
#include "ZDir.h"
#include "ZFileName.h"
#include "ZSettings.h"
#include "ZStringTokenizer.h"

namespace {

constexpr unsigned kInfoOff = 0;
constexpr unsigned kInfoAsk = 1;
constexpr unsigned kInfoReportFailure = 2;

constexpr wchar_t kInfoCaption[] = L"HelpInfo";
constexpr wchar_t kContextQuestion[] = L"\n\nSoll Online-Hilfe angezeigt werden?";
constexpr wchar_t kIndexQuestion[] = L"\n\n\nSoll Online-Hilfe angezeigt werden?";

// The size field of the HTML Help records, as the help control of the host reads them.
constexpr int kRecordSize = 32;
// GetWindowTextW's buffer for the item text of a help request.
constexpr int kItemTextBufferSize = 256;
constexpr ZString::size_type kErrorNumberLength = 7;

// While alive, the working directory is the main help file's own when that is a path, so that
// the file's relative links resolve. The directory goes back on every way out.
class HelpFileDirectory {
  public:
    HelpFileDirectory(bool isPath, const CString& mainFile) {
        // A directory that cannot be told could not be restored: stay where we are.
        if (!isPath || !ZDir::getCurrentDirectory(m_saved)) return;
        m_switched = true;
        ZDir::chdir(ZFileName(mainFile.GetString()).getDir());
    }
    HelpFileDirectory(const HelpFileDirectory&) = delete;
    HelpFileDirectory& operator=(const HelpFileDirectory&) = delete;
    ~HelpFileDirectory() { restore(); }

    void restore() {
        if (!m_switched) return;
        m_switched = false;
        ZDir::chdir(m_saved);
    }

  private:
    ZString m_saved;
    bool m_switched = false;
};

ZString windowSuffix() {
    return L">" + ZSettings::getStringSetting(kHelpMainWindowName, 0);
}

unsigned infoMode() {
    if (!ZSettings::existSetting(kHelpInfoStatus, true)) return kInfoOff;
    return ZSettings::getUIntSetting(kHelpInfoStatus, 0);
}

// The owner of the question box: the focus window, else the thread's main window.
HWND ownerWindow() {
    if (HWND focus = GetFocus()) return focus;
    CWinThread* thread = AfxGetThread();
    CWnd* mainWindow = thread ? thread->GetMainWnd() : nullptr;
    return mainWindow ? mainWindow->GetSafeHwnd() : nullptr;
}

ZString withSuffix(const CString& file, const ZString& suffix) {
    return convGuiStringToZString(file.GetString()) + suffix;
}

HWND openMainFile(const CString& mainFile, const ZString& suffix) {
    return HtmlHelpW(nullptr, withSuffix(mainFile, suffix).c_str(), HH_DISPLAY_TOPIC, 0);
}

ZString lowerCaseHex(DWORD_PTR value) {
    ZString digits;
    do {
        digits.insert(digits.begin(), L"0123456789abcdef"[value % 16]);
        value /= 16;
    } while (value != 0);
    return digits;
}

// At most 255 characters, as the help request's item window gives them.
ZString itemText(HANDLE item) {
    HWND window = static_cast<HWND>(item);
    if (!IsWindow(window)) return ZString();
    wchar_t buffer[kItemTextBufferSize] = {};
    GetWindowTextW(window, buffer, kItemTextBufferSize);
    buffer[kItemTextBufferSize - 1] = L'\0';
    return ZString(buffer);
}

// Texts are joined, never formatted: file names and item texts are outside text of any length.
ZString contextDescription(const ZString& helpFile, DWORD_PTR contextId, const ZString& item) {
    return L"HelpFile: \t" + helpFile + L"\nHelp ID: \t" + lowerCaseHex(contextId) +
           L"\nItemText: \t\"" + item + L"\"";
}

ZString indexDescription(const ZString& helpFile, const ZString& keyword) {
    return L"HelpFile: \t" + helpFile + L"\nIndex: \t" + keyword + L"\n";
}

bool userDeclines(HWND owner, const ZString& question) {
    return MessageBoxW(owner, question.c_str(), kInfoCaption, MB_YESNO) == IDNO;
}

void reportUnfulfilled(HWND helpWindow, const ZString& description) {
    MessageBoxW(helpWindow, description.c_str(), kInfoCaption, MB_OK);
}

HWND lookUpKeyword(HWND helpWindow, const ZString& helpFile, const ZString& keyword) {
    HH_AKLINK link{};
    link.cbStruct = kRecordSize;
    link.fReserved = FALSE;
    link.pszKeywords = keyword.c_str();
    link.fIndexOnFail = TRUE;
    return HtmlHelpW(helpWindow, helpFile.c_str(), HH_KEYWORD_LOOKUP,
                     reinterpret_cast<DWORD_PTR>(&link));
}

// "Base" resolves whole; "Base.chm::/page.htm" names the page inside the file of Base.
ZString topicFileName(const ZString& topic) {
    ZStringTokenizer tokens(topic, L":");
    if (tokens.getTokenCount() < 2) return g_NKToolsModule.getHelpFileName(topic);
    ZString file, page;
    tokens.first(file);
    tokens.last(page);
    file.replaceSubstr(L".chm", ZString(), false, true);
    return g_NKToolsModule.getHelpFileName(file) + L"::" + page;
}

}  // namespace

bool NKHelp::getMainHelpFileName(CString& fileName) {
    ZString configured = ZSettings::getStringSetting(kHelpMainFileName, 0);
    bool isPath = configured.find(L'\\') != ZString::npos || configured.find(L'/') != ZString::npos;
    convZStringToGuiString(isPath ? configured : g_NKToolsModule.getHelpFileName(configured),
                           fileName);
    return isPath;
}

HWND NKHelp::callHelp(HELPINFO* helpInfo, const ZString& helpFileBaseName, unsigned int) {
    if (!helpInfo) return nullptr;
    CString mainFile;
    bool isPath = getMainHelpFileName(mainFile);
    ZString helpFile = g_NKToolsModule.getHelpFileName(helpFileBaseName);
    ZString suffix = windowSuffix();
    unsigned mode = infoMode();
    HWND owner = ownerWindow();

    bool forWindow = helpInfo->iContextType == HELPINFO_WINDOW;
    DWORD_PTR contextId = forWindow ? helpInfo->dwContextId : 0;
    ZString description;
    if (mode != kInfoOff && forWindow)
        description = contextDescription(helpFile, contextId, itemText(helpInfo->hItemHandle));
    if (helpInfo->iContextType == HELPINFO_MENUITEM) return nullptr;
    if (mode == kInfoAsk && userDeclines(owner, description + kContextQuestion)) return nullptr;
    if (contextId == 0) return nullptr;

    HelpFileDirectory directory(isPath, mainFile);
    HWND helpWindow = openMainFile(mainFile, suffix);
    HWND shown = HtmlHelpW(helpWindow, (helpFile + suffix).c_str(), HH_HELP_CONTEXT, contextId);
    directory.restore();
    if (!shown && mode == kInfoReportFailure) reportUnfulfilled(helpWindow, description);
    return helpWindow;
}

HWND NKHelp::callHelp(const wchar_t* keyword, const ZString& helpFile) {
    HWND owner = ownerWindow();
    CString mainFile;
    bool isPath = getMainHelpFileName(mainFile);
    ZString suffix = windowSuffix();
    unsigned mode = infoMode();

    ZString word(keyword);
    ZString description;
    if (mode != kInfoOff) description = indexDescription(helpFile, word);
    if (mode == kInfoAsk && userDeclines(owner, description + kIndexQuestion)) return nullptr;

    HelpFileDirectory directory(isPath, mainFile);
    HWND helpWindow = openMainFile(mainFile, suffix);
    HWND shown = word.isEmpty()
                     ? HtmlHelpW(helpWindow, (helpFile + suffix).c_str(), HH_DISPLAY_TOPIC, 0)
                     : lookUpKeyword(helpWindow, helpFile, word);
    directory.restore();
    if (!shown && mode == kInfoReportFailure) reportUnfulfilled(helpWindow, description);
    return helpWindow;
}

HWND NKHelp::callMainHelp(unsigned long command) {
    CString mainFile;
    bool isPath = getMainHelpFileName(mainFile);
    ZString suffix = windowSuffix();
    HWND owner = ownerWindow();

    HH_FTS_QUERY search{};
    DWORD_PTR data = 0;
    if (command == HH_DISPLAY_SEARCH) {
        search.cbStruct = kRecordSize;
        search.pszWindow = L"";
        data = reinterpret_cast<DWORD_PTR>(&search);
        SetFocus(owner);
    }

    HelpFileDirectory directory(isPath, mainFile);
    return HtmlHelpW(nullptr, withSuffix(mainFile, suffix).c_str(), static_cast<UINT>(command),
                     data);
}

HWND NKHelp::callHelpTopic(const ZString& topic) {
    CString mainFile;
    bool isPath = getMainHelpFileName(mainFile);
    ZString topicFile = topicFileName(topic);
    ZString suffix = windowSuffix();

    HelpFileDirectory directory(isPath, mainFile);
    HWND helpWindow = openMainFile(mainFile, suffix);
    HtmlHelpW(helpWindow, (topicFile + suffix).c_str(), HH_DISPLAY_TOPIC, 0);
    return helpWindow;
}

HWND NKHelp::callErrorHelp(const wchar_t* errorNumber, const ZString&) {
    ZString number(errorNumber);
    if (number.size() != kErrorNumberLength) return nullptr;
    if (number == L"0000000" || number == L"S000000") return callMainHelp(HH_DISPLAY_TOPIC);
    ZString fileKey = kHelpErrorFileName;
    if (number[0] != L'S') {
        if (!ZSettings::existSetting(kHelpPrjErrorFileName, true))
            return callMainHelp(HH_DISPLAY_TOPIC);
        fileKey = kHelpPrjErrorFileName;
    }
    ZString helpFile = g_NKToolsModule.getHelpFileName(ZSettings::getStringSetting(fileKey, 0));
    return callHelp(number.c_str(), helpFile);
}

HWND callHelp(HELPINFO* helpInfo, const ZString& helpFileBaseName, unsigned int unused) {
    return NKHelp::callHelp(helpInfo, helpFileBaseName, unused);
}

HWND callHelp(const wchar_t* keyword, const ZString& helpFile) {
    return NKHelp::callHelp(keyword, helpFile);
}

HWND callMainHelp(unsigned long command) {
    return NKHelp::callMainHelp(command);
}

HWND callErrorHelp(const wchar_t* errorNumber, const ZString& text) {
    return NKHelp::callErrorHelp(errorNumber, text);
}
