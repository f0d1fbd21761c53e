#pragma once

#include "WinTypes.h"
#include "ZString.h"

class HostProcess;

/// The help requests of the host, each as its GUI code makes it.
namespace help_requests {

/// The base name of the main help file from the user settings; what the host's own requests
/// name as their help file.
ZString mainFileBaseName();
/// A help file's name as the host shows it: below the installation's base directory when it is
/// there, else whole.
ZString belowBase(const ZString& file);
/// F1 on the control whose help context id is contextId, in the help file of that base name.
HWND context(HostProcess& host, DWORD contextId, const ZString& baseName);
/// The keyword in the index of the help file of that base name.
HWND keyword(HostProcess& host, const ZString& keyword, const ZString& baseName);
/// The main help file with that HTML Help command, as NKHelp::callMainHelp.
HWND main(unsigned long command);
HWND topic(const ZString& topic);
/// Through the help interface that other modules reach by the registry.
HWND error(const ZString& errorNumber);

}  // namespace help_requests
