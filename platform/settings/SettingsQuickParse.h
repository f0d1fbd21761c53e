#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "NkExport.h"
#include "SettingsTree.h"

/// The fast way into the store's tree: libxml2's SAX2 parser under the same builder as the Expat
/// reader. It gives a tree only where the Expat reader would give the same one; anything libxml2
/// reports, anything the builder refuses and anything the two parsers might judge apart (a
/// document type, a processing instruction, a namespace, a null byte, an XML declaration that Expat
/// refuses) leaves the text to
/// the Expat reader, which decides and says where the damage is. libxml2 is loaded with the first
/// text long enough to be worth it, and a process that has none never loads it.
namespace settings_file {

/// The reader tries libxml2 on texts of this length and more; shorter ones parse in less time than
/// loading libxml2 takes.
constexpr std::size_t kQuickFrom = std::size_t(64) << 10;

/// The tree of text, or nothing when the Expat reader is to decide (also when libxml2 cannot be
/// loaded). Throws std::bad_alloc when memory runs out while the tree is built.
NK_EXPORT std::optional<settings_tree::Node> quickParse(std::string_view text);

/// Whether libxml2 could be loaded, for those that must know which parser read a text.
NK_EXPORT bool quickParserLoaded();

}  // namespace settings_file
