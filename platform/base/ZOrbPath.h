#pragma once

#include "NkExport.h"
#include "ZString.h"

/// The installation's base directory (installationBase true) or the directory of the running
/// program (false), without a trailing separator. Unless the host sets it, the base directory is
/// the parent of the program's directory, as in base/bin/program.
NK_EXPORT ZString getOrbPath(bool installationBase);
/// Host side: trailing separators are dropped.
NK_EXPORT void setOrbPath(const ZString& baseDirectory);
