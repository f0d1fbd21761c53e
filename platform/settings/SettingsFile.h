#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "FileBytes.h"
#include "NkExport.h"
#include "SettingsTree.h"

class ZSettingsPlaces;

/// The XML form of the store. See the README for the format. The store's own; parseText and format
/// are exported for the fuzz target.
namespace settings_file {

/// Parses the bytes of a file into a new tree, a long text by libxml2 where it can (see
/// SettingsQuickParse.h); name stands for the file in messages (UTF-8). Throws
/// ZSettingsFileDamage naming file, line and column when they are not a valid settings file, and
/// ZBaseException when memory runs out. places, when given, gets where each node and setting
/// starts (Expat reads the text then, whatever its length).
NK_EXPORT settings_tree::Node parseText(std::string_view text, const std::string& name,
                                        ZSettingsPlaces* places = nullptr);

/// Reads the file at path (bytes) once, a regular file straight into Expat's buffer, gives its
/// bytes to read before they are parsed, and parses them as parseText does. outcome tells why
/// the file could not be read; the tree is empty then.
NK_EXPORT settings_tree::Node parseFile(const std::string& path, const std::string& name,
                                        file_bytes::Outcome& outcome,
                                        const std::function<void(std::string_view)>& read);

/// The document for the node at nodePath, wrapped in its parent nodes.
NK_EXPORT std::string format(const settings_tree::Node& root, std::wstring_view nodePath);

}  // namespace settings_file
