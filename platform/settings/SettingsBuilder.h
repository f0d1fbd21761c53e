#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "SettingsTree.h"

namespace settings_file {

/// Told where each node and setting of a file starts, while its start tag is the parser's event.
class PlaceLog {
  public:
    /// depth: the node's, 1 for a node at the top; name: its name.
    virtual void node(std::size_t depth, settings_tree::UnitsView name) = 0;
    /// depth: the setting's node's, 0 for the root.
    virtual void setting(std::size_t depth, settings_tree::UnitsView name) = 0;

  protected:
    ~PlaceLog() = default;
};

/// Builds a tree from the events of an XML parser and enforces the file format's rules. The first
/// refused event leaves a message and every later event is ignored; the parser is expected to stop
/// and to report where.
class TreeBuilder {
  public:
    /// attributes: name and value pairs, ended by a null pointer.
    void start(const char* name, const char** attributes);
    void end();
    void text(const char* data, std::size_t length);
    void refuse(const std::string& message);
    /// Each node and setting accepted from now on is told to places, when it is not null.
    void logPlaces(PlaceLog* places) { m_places = places; }

    bool refused() const { return !m_refusal.empty(); }
    const std::string& refusal() const { return m_refusal; }
    /// The tree once the document has ended; false when it had no root element.
    bool take(settings_tree::Node& tree);

  private:
    enum class Element { Settings, Node, Setting, Value, Value16 };

    void startRoot(const char* name, const char** attributes);
    void startNode(const char** attributes);
    void startSetting(const char** attributes);
    void startValue(Element kind, const char** attributes);
    bool noAttributes(const char** attributes);
    bool nameAttribute(const char* attribute, const char* value, bool& seen);
    bool checkName(bool seen, const char* what);
    void beginValue(std::size_t units);
    void endValue();
    void endValue16();
    void appendValueText(const char* data, std::size_t length);

    std::string m_refusal;
    PlaceLog* m_places = nullptr;
    settings_tree::Node m_root;
    bool m_seenRoot = false;
    std::vector<Element> m_open;
    std::vector<settings_tree::Node*> m_nodes;
    settings_tree::Setting* m_setting = nullptr;
    // Reused for every name, so that a name costs no allocation of its own until it is stored.
    settings_tree::Units m_name;
    std::size_t m_valueBegin = 0;
    bool m_valueBegun = false;
    std::string m_hex;
    settings_tree::Units m_hexUnits;
};

}  // namespace settings_file
