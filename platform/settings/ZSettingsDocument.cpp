// ZSettingsDocument: a settings file parsed from its bytes, with the fingerprint a later save
// compares against.
#include "ZSettingsDocument.h"

#include <new>

#include "SettingsFile.h"
#include "SettingsSave.h"
#include "SettingsTree.h"
#include "ZBaseException.h"
#include "ZSettingsPlaces.h"

ZSettingsDocument::ZSettingsDocument(const ZString& fileName, std::string_view bytes,
                                     placesOption option) {
    try {
        m_fileName = fileName;
        std::shared_ptr<ZSettingsPlaces> places;
        if (option == withPlaces) places = std::make_shared<ZSettingsPlaces>();
        m_tree = std::make_unique<settings_tree::Node>(
            settings_file::parseText(bytes, fileName.withEscapedBytes().toUtf8(), places.get()));
        m_places = std::move(places);
    } catch (const std::bad_alloc&) {
        throw ZBaseException(fileName.withEscapedBytes() + L": out of memory");
    }
    settings_save::Fingerprint read = settings_save::fingerprintOf(bytes);
    m_size = read.size;
    m_hash = read.hash;
}

ZSettingsDocument::ZSettingsDocument() = default;
ZSettingsDocument::ZSettingsDocument(ZSettingsDocument&&) noexcept = default;
ZSettingsDocument& ZSettingsDocument::operator=(ZSettingsDocument&&) noexcept = default;
ZSettingsDocument::~ZSettingsDocument() = default;

std::vector<ZString> ZSettingsDocument::topLevelNames() const {
    std::vector<ZString> names;
    if (!m_tree) return names;
    for (const auto& entry : m_tree->nodes) names.push_back(settings_tree::toZString(entry.first));
    for (const auto& entry : m_tree->settings)
        names.push_back(settings_tree::toZString(entry.first));
    return names;
}
