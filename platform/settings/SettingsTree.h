#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "ZString.h"

/// The store's tree. Nodes and settings are found by name with a map search per path element.
/// Names and values are kept as 16-bit UTF-16 code units, half the size of wchar_t; the store's
/// interface converts at its edge.
namespace settings_tree {

/// Nodes on a path, counted alike in paths, files, merges and saves; deeper is refused.
constexpr std::size_t kMaxDepth = 256;

using Units = std::u16string;
using UnitsView = std::u16string_view;

/// An element above 0xFFFF becomes its surrogate pair.
Units toUnits(std::wstring_view text);
ZString toZString(UnitsView units);
/// Code-unit order: negative, 0 or positive.
int compareUnits(UnitsView a, UnitsView b);
int compareUnits(UnitsView stored, std::wstring_view text);
/// The value of decimal digits that fit 32 bits, as ZString::get reads them.
bool parseUInt(UnitsView units, unsigned& value);

/// Orders names by code unit and finds them by a wide text without converting it.
struct UnitOrder {
    using is_transparent = void;
    bool operator()(UnitsView a, UnitsView b) const { return compareUnits(a, b) < 0; }
    bool operator()(UnitsView a, std::wstring_view b) const { return compareUnits(a, b) < 0; }
    bool operator()(std::wstring_view a, UnitsView b) const { return compareUnits(b, a) > 0; }
};

/// A name of a node or setting: short ones (most are) in place, longer ones on the heap; 24 bytes,
/// so that a setting's map entry fits a small allocation.
class Name {
  public:
    Name() = default;
    /// Implicit, as the maps are filled and searched with views and texts of units.
    Name(UnitsView units);
    Name(const Units& units) : Name(UnitsView(units)) {}
    Name(const Name& other) : Name(other.view()) {}
    Name(Name&& other) noexcept;
    Name& operator=(Name other) noexcept;
    ~Name() {
        if (onHeap()) delete[] heap();
    }

    UnitsView view() const { return UnitsView(onHeap() ? heap() : m_inline, m_size); }
    operator UnitsView() const { return view(); }
    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    friend bool operator==(const Name& a, const Name& b) { return a.view() == b.view(); }
    friend bool operator!=(const Name& a, const Name& b) { return !(a == b); }
    /// A name of the first size units of units, which it takes as its own when they are longer
    /// than fit in place (a long name is not copied).
    static Name adopting(std::unique_ptr<char16_t[]> units, std::size_t size) {
        return Name(std::move(units), size);
    }

  private:
    static constexpr std::size_t kInline = 10;

    bool onHeap() const { return m_size > kInline; }
    char16_t* heap() const {
        char16_t* units;
        std::memcpy(&units, m_inline, sizeof units);
        return units;
    }
    void setHeap(char16_t* units) { std::memcpy(m_inline, &units, sizeof units); }
    Name(std::unique_ptr<char16_t[]> units, std::size_t size);

    // The units, or the address of the heap's, which no alignment of 8 would keep this small.
    char16_t m_inline[kInline] = {};
    std::uint32_t m_size = 0;
};

/// A value's length is kept in 32 bits, and so are all of a setting's units together.
constexpr std::size_t kMaxValueUnits = 0xFFFFFFFFu;

/// Room for the first blocks of the settings of a tree being built, carved one after another from
/// shared chunks, so that a setting's values cost no allocation of their own. A chunk is freed
/// with the last of its blocks; its count of them is not atomic, so that a tree built with an
/// arena, like any container, is used by one thread at a time.
class BlockArena {
  public:
    BlockArena();
    BlockArena(const BlockArena&) = delete;
    BlockArena& operator=(const BlockArena&) = delete;
    ~BlockArena();

    /// A block of units code units whose third and fourth units say where its chunk starts;
    /// null for a block too large to carve, which takes an allocation of its own.
    char16_t* carve(std::size_t units);

  private:
    // A chunk of room for units at least.
    void startChunk(std::size_t units);

    char16_t* m_chunk = nullptr;
    std::size_t m_chunkUnits = 0;
    std::size_t m_used = 0;
    std::size_t m_nextChunkUnits;
};

/// The values of a setting packed into one block, each as two units of length followed by its
/// code units: one block per setting, however many values it holds, whose first two units hold
/// its capacity and the next two the distance back to the start of its arena chunk (0 for a block
/// allocated alone). The count and the place of the value last looked up are kept, so that
/// reading the values in order takes one step each.
class Values {
  public:
    Values() = default;
    Values(const Values& other);
    Values& operator=(const Values& other);
    /// Values moved away leave none behind, and no count of them.
    Values(Values&& other) noexcept { *this = std::move(other); }
    Values& operator=(Values&& other) noexcept;
    ~Values() { releaseBlock(); }

    std::size_t size() const;
    bool empty() const { return m_size == 0; }
    /// index < size()
    UnitsView operator[](std::size_t index) const;
    template <typename Visit>
    void forEach(Visit visit) const {
        UnitsView all = units();
        for (std::size_t offset = 0; offset < all.size();) {
            std::size_t length = lengthAt(offset);
            visit(all.substr(offset + kLengthUnits, length));
            offset += kLengthUnits + length;
        }
    }
    void push_back(UnitsView value);
    /// index <= size(); size() appends.
    void put(std::size_t index, UnitsView value);
    void clear() noexcept;
    /// The same values in the same order.
    bool operator==(const Values& other) const { return units() == other.units(); }
    bool operator!=(const Values& other) const { return !(*this == other); }

    /// Writing a new last value in place: what is appended between beginValue and endValue (given
    /// beginValue's result) becomes the value.
    std::size_t beginValue() {
        reserveMore(kLengthUnits);
        char16_t* length = data() + m_size;
        length[0] = length[1] = 0;
        m_size += kLengthUnits;
        return m_size - kLengthUnits;
    }
    void append(const char16_t* units, std::size_t count);
    /// Appends at most count units written in place: write gets where they go and returns their
    /// end, so that text decoded into the block is not copied once more.
    template <typename Write>
    void appendWritten(std::size_t count, Write write) {
        reserveMore(count);
        char16_t* from = data() + m_size;
        m_size += static_cast<std::uint32_t>(write(from) - from);
    }
    /// Room for count more units, so that appending them allocates no more.
    void reserveMore(std::size_t count) {
        if (count > capacity() - m_size) growBy(count);
    }
    /// Room for a new last value of count units with its length, when that stays within
    /// kMaxValueUnits (else nothing: the writing refuses the value).
    void reserveValue(std::size_t count);
    /// The same, with the first value's block carved from arena.
    void reserveValue(std::size_t count, BlockArena& arena);
    /// The units of the values so far, with their lengths.
    std::size_t unitCount() const { return m_size; }
    /// The value written must not be longer than kMaxValueUnits.
    UnitsView endValue(std::size_t begin);
    /// Gives back room left by values written in pieces.
    void compact() {
        if (capacity() > m_size + m_size / 4 + 8) reallocate(m_size);
    }

  private:
    static constexpr std::size_t kLengthUnits = 2;
    static constexpr std::size_t kHeaderUnits = 4;
    static constexpr std::uint32_t kUncounted = 0xFFFFFFFFu;

    UnitsView units() const { return UnitsView(data(), m_size); }
    char16_t* data() const { return m_block ? m_block + kHeaderUnits : nullptr; }
    std::size_t capacity() const {
        return m_block ? (std::size_t(m_block[0]) << 16) | m_block[1] : 0;
    }
    // reserveMore past the room of the block.
    void growBy(std::size_t count);
    // A block of exactly capacity units holding the units so far.
    void reallocate(std::size_t capacity);
    void reserve(std::size_t total);
    void releaseBlock() noexcept;
    std::size_t lengthAt(std::size_t offset) const {
        return (std::size_t(data()[offset]) << 16) | data()[offset + 1];
    }
    std::size_t offsetOf(std::size_t index) const;

    char16_t* m_block = nullptr;
    std::uint32_t m_size = 0;
    // 32 bits hold what a setting holds; past them the values are walked from the start.
    mutable std::uint32_t m_count = 0;
    mutable std::uint32_t m_cursorIndex = 0;
    mutable std::uint32_t m_cursorOffset = 0;
};

struct Setting {
    bool isUInt = false;
    /// A DS_UINT setting holds only decimal texts of 32-bit numbers.
    Values values;
};

struct Node {
    std::map<Name, std::unique_ptr<Node>, UnitOrder> nodes;
    std::map<Name, Setting, UnitOrder> settings;
};

/// A setting key split at its last dot: the node path (possibly empty, the root) and the name.
struct SettingKey {
    std::wstring_view nodePath;
    std::wstring_view name;
};

/// Throws ZBaseException for an empty key or an empty path element.
SettingKey splitKey(std::wstring_view key);
/// The path elements; throws for an empty element or a path deeper than kMaxDepth.
std::vector<std::wstring_view> splitPath(std::wstring_view path);

/// Null when a node on the path is missing.
const Node* findNode(const Node& root, std::wstring_view path);
Node* findNode(Node& root, std::wstring_view path);
/// The node at path, made with each missing node on the way.
Node& makeNode(Node& root, std::wstring_view path);
const Setting* findSetting(const Node& root, std::wstring_view key);
Setting* findSetting(Node& root, std::wstring_view key);

/// The entry of name in a map, made when missing; one comparison when names come in ascending
/// order. (try_emplace with a hint searches twice; a name that is there already is rare.)
template <typename Map, typename Name>
typename Map::value_type& entryOf(Map& map, Name&& name) {
    return *map.emplace_hint(map.end(), std::piecewise_construct,
                             std::forward_as_tuple(std::forward<Name>(name)),
                             std::forward_as_tuple());
}

/// Nodes on the longest path below node (0 when it has no sub-nodes).
std::size_t height(const Node& node);

/// Moves every node and setting of source into target; a setting present in both takes the value
/// of source. With createMissing false only settings that target already has are taken.
void merge(Node& target, Node&& source, bool createMissing);

/// The root of the process's store.
Node& storeRoot();

}  // namespace settings_tree
