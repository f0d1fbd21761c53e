#pragma once

#include "NkExport.h"
#include "ZSettings.h"
#include "ZString.h"

/// A value bound to one node of the store, existing or not; the empty path is the root. Names are
/// relative to the node and may be dotted ("File.MenuID"): adding such a setting creates the
/// sub-node. Each operation finds the node anew, so a handle outlives changes to the tree.
class NK_EXPORT ZSNodeHandle {
  public:
    explicit ZSNodeHandle(const ZString& nodePath);

    const ZString& getPath() const { return m_path; }
    /// The handle of the node name (dotted or not) below this one.
    ZSNodeHandle getSubNode(const ZString& name) const;

    bool existSetting(const ZString& name, bool searchEverywhere) const;
    unsigned getCountOfValues(const ZString& name) const;
    ZString getStringSetting(const ZString& name, unsigned index) const;
    unsigned getUIntSetting(const ZString& name, unsigned index) const;
    bool addStringSetting(const ZString& name, const ZString& type,
                          const std::vector<ZString>* allowedValues,
                          ZSettings::creationFlag flag) const;
    bool addUIntSetting(const ZString& name, const ZString& type,
                        const std::vector<ZString>* allowedValues,
                        ZSettings::creationFlag flag) const;
    void setStringSetting(const ZString& name, const ZString& value, unsigned index) const;
    void setUIntSetting(const ZString& name, unsigned value, unsigned index) const;
    /// recursive true: no settings and no sub-nodes remain; false: the settings go, the
    /// sub-nodes stay.
    void clearNode(bool recursive) const;

  private:
    ZString keyOf(const ZString& name) const;

    ZString m_path;
};
