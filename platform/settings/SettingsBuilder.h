#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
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
    void text(const char* data, std::size_t length) {
        if (!passesAsLayout(data, length)) textBeyondLayout(data, length);
    }
    /// Most text is indentation between elements, which text takes without a change; a parser may
    /// ask this first and leave the call out, with no more than a look at the bytes.
    bool passesAsLayout(const char* data, std::size_t length) const {
        return m_inside < Inside::Value && onlyXmlSpace(data, length);
    }
    void refuse(const std::string& message);
    void refuse(const char* message);
    /// Each node and setting accepted from now on is told to places, when it is not null.
    void logPlaces(PlaceLog* places) { m_places = places; }

    bool refused() const { return !m_refusal.empty(); }
    const std::string& refusal() const { return m_refusal; }
    /// The tree once the document has ended; false when it had no root element.
    bool take(settings_tree::Node& tree);

  private:
    // Where the parser stands: in the root or a node, in a setting, or in one of its values (the
    // places outside values first). Settings and values do not nest: only nodes need a stack.
    enum class Inside { Nodes, Setting, Value, Value16 };

    // A line's end comes alone, and indentation in runs of blanks, taken eight at a time, the
    // last eight of them overlapping those before.
    static bool onlyXmlSpace(const char* data, std::size_t length) {
        if (length == 1 && *data == '\n') return true;
        constexpr std::uint64_t kBlanks = 0x2020202020202020u;
        std::uint64_t word;
        std::size_t i = 0;
        for (; i + 8 <= length; i += 8) {
            std::memcpy(&word, data + i, sizeof word);
            if (word != kBlanks) break;
        }
        if (i + 8 > length && length >= 8) {
            std::memcpy(&word, data + length - 8, sizeof word);
            if (word == kBlanks) return true;
        }
        for (; i < length; ++i)
            if (data[i] != ' ' && data[i] != '\n' && data[i] != '\t' && data[i] != '\r')
                return false;
        return true;
    }
    void textBeyondLayout(const char* data, std::size_t length);
    [[gnu::cold]] void refuseNaming(const char* before, const char* name, const char* after = "");

    void startRoot(const char* name, const char** attributes);
    void startNode(const char** attributes);
    void startSetting(const char** attributes);
    void startValue(Inside kind, const char** attributes);
    bool noAttributes(const char** attributes);
    bool nameAttribute(const char* attribute, const char* value, bool& seen);
    void takeName(const char* value);
    void takeName16(const char* hex);
    char16_t* nameRoom(std::size_t units);
    settings_tree::UnitsView name() const { return {m_nameUnits.get(), m_nameSize}; }
    settings_tree::Name storedName();
    bool checkName(bool seen, const char* what);
    void beginValue(std::size_t units);
    void endValue();
    void endValue16();
    void appendValueText(const char* data, std::size_t length);

    std::string m_refusal;
    PlaceLog* m_places = nullptr;
    settings_tree::BlockArena m_arena;
    settings_tree::Node m_root;
    bool m_seenRoot = false;
    Inside m_inside = Inside::Nodes;
    // The root, which is on no path, and the open nodes.
    std::vector<settings_tree::Node*> m_nodes;
    settings_tree::Setting* m_setting = nullptr;
    // The name being read, decoded straight into room that every name reuses, so that a name
    // costs no allocation of its own until it is stored.
    std::unique_ptr<char16_t[]> m_nameUnits;
    std::size_t m_nameRoom = 0;
    std::size_t m_nameSize = 0;
    std::size_t m_valueBegin = 0;
    bool m_valueBegun = false;
    std::string m_hex;
    settings_tree::Units m_hexUnits;
};

}  // namespace settings_file
