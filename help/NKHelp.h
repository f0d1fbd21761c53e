#pragma once

#include "CString.h"
#include "NkExport.h"
#include "WinTypes.h"
#include "ZString.h"

/// Opens the application's online help in HTML Help. Every request first opens the main help
/// file in the configured window type and then shows what it asks for in that window; its result
/// is the window that opening the main file gave, null when no help was shown. The info mode of
/// the user settings lets context and index requests describe themselves in a box titled
/// "HelpInfo": 1 asks before opening, 2 reports a request that HTML Help did not fulfil.
class NK_EXPORT NKHelp {
  public:
    NKHelp() = default;
    NKHelp(const NKHelp&) = default;
    NKHelp& operator=(const NKHelp&) = default;
    virtual ~NKHelp() = default;

    /// Context help for the window of a help request, in the help file of that base name.
    static HWND callHelp(HELPINFO* helpInfo, const ZString& helpFileBaseName, unsigned int);
    /// The keyword in the index of helpFile (a resolved name); the file's default topic for a
    /// null or empty keyword.
    static HWND callHelp(const wchar_t* keyword, const ZString& helpFile);
    /// The main help file with that HTML Help command; the result is that call's window.
    static HWND callMainHelp(unsigned long command);
    /// "Base" or "Base.chm::/page.htm".
    static HWND callHelpTopic(const ZString& topic);
    /// The help of a seven-character error number; "S" numbers have their own help file.
    static HWND callErrorHelp(const wchar_t* errorNumber, const ZString&);

  private:
    // True when the configured main help file is a path rather than a base name.
    static bool getMainHelpFileName(CString& fileName);
};

/// As NKHelp::callHelp for a help request.
NK_EXPORT HWND callHelp(HELPINFO* helpInfo, const ZString& helpFileBaseName, unsigned int unused);
/// As NKHelp::callHelp for a keyword.
NK_EXPORT HWND callHelp(const wchar_t* keyword, const ZString& helpFile);
/// As NKHelp::callMainHelp.
NK_EXPORT HWND callMainHelp(unsigned long command);
/// As NKHelp::callErrorHelp; text is not used.
NK_EXPORT HWND callErrorHelp(const wchar_t* errorNumber, const ZString& text);
