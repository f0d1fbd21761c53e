// ZSettingsPlaces: where a file's nodes and settings start, by the names the store gives them.
#include "ZSettingsPlaces.h"

void ZSettingsPlaces::addNode(const ZString& path, Place place) {
    m_nodes.emplace(path, place);
}

void ZSettingsPlaces::addSetting(const ZString& nodePath, const ZString& name, Place place) {
    m_settings.insert_or_assign(std::make_pair(nodePath, name), place);
}

const ZSettingsPlaces::Place* ZSettingsPlaces::node(const ZString& path) const {
    auto found = m_nodes.find(path);
    return found == m_nodes.end() ? nullptr : &found->second;
}

const ZSettingsPlaces::Place* ZSettingsPlaces::setting(const ZString& nodePath,
                                                       const ZString& name) const {
    auto found = m_settings.find(std::make_pair(nodePath, name));
    return found == m_settings.end() ? nullptr : &found->second;
}
