// ZSettingsDocument: a settings file parsed from its bytes, with the fingerprint a later save
// compares against.
#include "ZSettingsDocument.h"

#include <new>

#include "SettingsFile.h"
#include "SettingsSave.h"
#include "SettingsTree.h"
#include "ZBaseException.h"

ZSettingsDocument::ZSettingsDocument(const ZString& fileName, std::string_view bytes) {
    try {
        m_fileName = fileName;
        m_tree = std::make_unique<settings_tree::Node>(
            settings_file::parseText(bytes, fileName.withEscapedBytes().toUtf8()));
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
