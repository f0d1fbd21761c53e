#pragma once

#include <string>

#include "NkExport.h"
#include "SettingsTree.h"

// The XML form of the store. See the README for the format. The store's own; parseText and format
// are exported for the fuzz target.
namespace settings_file {

// File names are bytes (ZString::toFileName). Parses the file into a new tree; throws
// ZBaseException naming file, line and column.
settings_tree::Node parse(const std::string& fileName);
// Parses text held in memory; name stands for the file in messages.
NK_EXPORT settings_tree::Node parseText(const std::string& text, const std::string& name);

// The document for the node at nodePath, wrapped in its parent nodes.
NK_EXPORT std::string format(const settings_tree::Node& root, std::wstring_view nodePath);
// Writes text to a temporary file beside fileName (beside the file a link points to), flushes it
// to disk, renames it over that file and flushes the directory. A new file gets the mode the
// umask gives, an existing one keeps its mode; a file the user may not write is not replaced.
// Throws ZBaseException and leaves any previous file intact on failure.
void saveAtomically(const std::string& fileName, const std::string& text);

}  // namespace settings_file
