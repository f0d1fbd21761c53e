#pragma once

#include <map>
#include <utility>

#include "NkExport.h"
#include "ZString.h"

/// Where the nodes and settings of one settings file start: the line and column (both from 1) of
/// each start tag. Nodes go by their full path, settings by their node's path (empty: the root)
/// and name, compared as the store compares them, by code unit. A node the file opens more than
/// once is at its first start tag; a setting it gives more than once at its last, whose values
/// the store takes.
class NK_EXPORT ZSettingsPlaces {
  public:
    struct Place {
        unsigned long line = 0;
        unsigned long column = 0;
    };

    void addNode(const ZString& path, Place place);
    void addSetting(const ZString& nodePath, const ZString& name, Place place);

    /// Null when the file holds no such node or setting.
    const Place* node(const ZString& path) const;
    const Place* setting(const ZString& nodePath, const ZString& name) const;

  private:
    std::map<ZString, Place> m_nodes;
    std::map<std::pair<ZString, ZString>, Place> m_settings;
};
