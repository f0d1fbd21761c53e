#pragma once

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

#include "NkExport.h"
#include "ZString.h"

namespace settings_tree {
struct Node;
}
class ZSettingsPlaces;

/// A settings file parsed from its bytes and not yet in the store, so that a host can look at
/// what the file holds before it merges it (ZSettings::readSettings) and read each file once.
class NK_EXPORT ZSettingsDocument {
  public:
    enum placesOption {
        withoutPlaces = 0,
        /// Keeps where each node and setting of the file starts (places).
        withPlaces = 1,
    };

    /// bytes: the content of the file fileName (bytes, as ZString::fromFileName gives them).
    /// Throws ZSettingsFileDamage when they are not a valid settings file and ZBaseException when
    /// memory runs out.
    ZSettingsDocument(const ZString& fileName, std::string_view bytes,
                      placesOption option = withoutPlaces);
    ZSettingsDocument(ZSettingsDocument&&) noexcept;
    ZSettingsDocument& operator=(ZSettingsDocument&&) noexcept;
    ~ZSettingsDocument();

    const ZString& fileName() const { return m_fileName; }
    /// The names of the file's top-level nodes and settings, in ascending code-unit order; empty
    /// once the document is in the store.
    std::vector<ZString> topLevelNames() const;
    /// Where the file's nodes and settings start, kept apart from its content, so that they stay
    /// once the document is in the store; null unless asked for withPlaces.
    std::shared_ptr<const ZSettingsPlaces> places() const { return m_places; }

  private:
    friend class ZSettings;
    // For a file that ZSettings reads itself.
    ZSettingsDocument();

    ZString m_fileName;
    std::unique_ptr<settings_tree::Node> m_tree;
    std::shared_ptr<const ZSettingsPlaces> m_places;
    // Tell the file as read from another content of it.
    std::size_t m_size = 0;
    std::size_t m_hash = 0;
};
