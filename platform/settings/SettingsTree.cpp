// The store's tree: names and values as UTF-16 code units, paths split and checked, merges of
// one tree into another.
#include "SettingsTree.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

#include "NeverDestroyed.h"
#include "Utf16.h"
#include "ZBaseException.h"

namespace settings_tree {

namespace {

[[noreturn]] void refusePath(std::wstring_view path, const char* reason) {
    throw ZBaseException(ZString("settings path \"") + ZString(std::wstring(path)) + L"\": " +
                         ZString(reason));
}

// Run before sizes are added up or cut to 32 bits, so that neither a sum wraps nor a stored length
// loses its high part.
void checkLength(std::size_t length) {
    if (length > kMaxValueUnits) throw ZBaseException(ZString("settings value too long"));
}

// Writes a 32-bit number as two units, the high half first: 70000 becomes 1 and 4464. Value
// lengths, block capacities and chunk distances all use this form.
void putLength(char16_t* units, std::size_t offset, std::size_t length) {
    units[offset] = static_cast<char16_t>(length >> 16);
    units[offset + 1] = static_cast<char16_t>(length & 0xFFFF);
}

// An arena chunk starts with the count of its blocks still held, and one more while its arena
// carves from it.
using ChunkHolds = std::size_t;
// Chunks grow from the first, small so that little room goes unused after the last block of a
// small file, to the largest, whose freeing makes the allocator merge the small blocks freed
// before it (as when the store is cleared), which it would otherwise do at the next allocation
// that is not small: within the next load.
constexpr std::size_t kFirstChunkUnits = 2 * 1024;
constexpr std::size_t kChunkUnits = 32 * 1024;
// Units taken by the count at the chunk's start: 4 where std::size_t has 8 bytes.
constexpr std::size_t kChunkHeadUnits = sizeof(ChunkHolds) / sizeof(char16_t);
// Larger blocks would leave too much of a chunk unused.
constexpr std::size_t kMaxCarvedUnits = kFirstChunkUnits;

// Gives up one hold, the arena's or a block's; whichever goes last frees the chunk, so a chunk may
// outlive its arena.
void dropChunk(char16_t* chunk) noexcept {
    auto* holds = reinterpret_cast<ChunkHolds*>(chunk);
    if (--*holds == 0) ::operator delete(chunk);
}

// How many units before block its chunk starts, as carve wrote it; 0 marks a block allocated
// alone.
std::size_t chunkDistance(const char16_t* block) {
    return (std::size_t(block[2]) << 16) | block[3];
}

}  // namespace

BlockArena::BlockArena() : m_nextChunkUnits(kFirstChunkUnits) {}

// Gives up the arena's own hold; blocks still in use keep the chunk alive.
BlockArena::~BlockArena() {
    if (m_chunk) dropChunk(m_chunk);
}

void BlockArena::startChunk(std::size_t units) {
    // The largest block carved, 2048 units, does not fit the first chunk size beside the count, so
    // that chunk is made 2052 units long.
    std::size_t size = std::max(m_nextChunkUnits, kChunkHeadUnits + units);
    auto* chunk = static_cast<char16_t*>(::operator new(size * sizeof(char16_t)));
    // The first hold is the arena's, kept while it carves from the chunk.
    new (chunk) ChunkHolds(1);
    // The old chunk is let go after the new one is allocated: if the allocation throws, the arena
    // is as it was.
    if (m_chunk) dropChunk(m_chunk);
    m_chunk = chunk;
    m_chunkUnits = size;
    m_used = kChunkHeadUnits;
    // Sizes double from 2048 up to 32768 units and stay there.
    m_nextChunkUnits = std::min(2 * m_nextChunkUnits, kChunkUnits);
}

// The first block, say of 10 units, lies at offset 4: its distance is 4, m_used becomes 14 and the
// chunk has two holds, the arena's and the block's.
char16_t* BlockArena::carve(std::size_t units) {
    if (units > kMaxCarvedUnits) return nullptr;
    if (!m_chunk || units > m_chunkUnits - m_used) startChunk(units);
    char16_t* block = m_chunk + m_used;
    // m_used starts past the count, so a carved block's distance is not 0 and cannot be mistaken
    // for that of a block allocated alone.
    putLength(block, 2, m_used);
    m_used += units;
    ++*reinterpret_cast<ChunkHolds*>(m_chunk);
    return block;
}

Units toUnits(std::wstring_view text) {
    Units units;
    units.reserve(text.size());
    for (wchar_t unit : text) {
        char32_t cp = static_cast<char32_t>(unit);
        if (cp <= 0xFFFF) {
            units.push_back(static_cast<char16_t>(cp));
            continue;
        }
        // An element such as 0x1F600 becomes the two units 0xD83D and 0xDE00, so the result can be
        // longer than the room reserved.
        std::wstring pair;
        utf16::append(pair, cp);
        units.append(pair.begin(), pair.end());
    }
    return units;
}

// Each unit becomes one wide element, so a surrogate pair is handed to ZString as two elements.
ZString toZString(UnitsView units) {
    std::wstring text(units.begin(), units.end());
    return ZString(std::move(text));
}

int compareUnits(UnitsView a, UnitsView b) {
    std::size_t common = std::min(a.size(), b.size());
    std::size_t i = 0;
    // Four units at a time up to the first that differs.
    for (std::uint64_t x, y; i + 4 <= common; i += 4) {
        // Copied with memcpy, as the units need not be aligned for 64-bit reads. The numbers serve
        // for equality alone: their order would depend on the machine's byte order.
        std::memcpy(&x, a.data() + i, 8);
        std::memcpy(&y, b.data() + i, 8);
        if (x != y) break;
    }
    // Finds the differing unit in the group that stopped the loop above, or compares the up to
    // three units left over.
    for (; i < common; ++i)
        if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    // With all common units equal the shorter one comes first: "ab" before "abc".
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

// Must give the same order as the comparison of two unit views, since a map sorted by that one is
// searched with this one.
int compareUnits(UnitsView stored, std::wstring_view text) {
    std::size_t common = std::min(stored.size(), text.size()), i = 0;
    // An element above 0xFFFF equals no stored unit, so equal elements are units.
    while (i < common && static_cast<char32_t>(text[i]) == stored[i]) ++i;
    // Both sides are single units here, so the first difference decides.
    if (i < common && utf16::isUnit(text[i]))
        return stored[i] < static_cast<char16_t>(text[i]) ? -1 : 1;
    // From here text may hold elements above 0xFFFF: compare by its code units.
    utf16::Units rest(text.data() + i, text.size() - i);
    // One element of text may match two stored units: for stored 0xD83D 0xDE00 and text 0x1F600
    // the loop above stops at once, and this one finds both units equal and returns 0.
    for (std::size_t j = i;; ++j) {
        if (j == stored.size() || rest.done())
            return j == stored.size() ? (rest.done() ? 0 : -1) : 1;
        char16_t unit = rest.next();
        if (stored[j] != unit) return stored[j] < unit ? -1 : 1;
    }
}

// Signs, spaces and empty text are refused, leading zeros accepted; value is left alone on
// failure.
bool parseUInt(UnitsView units, unsigned& value) {
    if (units.empty()) return false;
    unsigned long long number = 0;
    for (char16_t unit : units) {
        if (unit < u'0' || unit > u'9') return false;
        number = number * 10 + static_cast<unsigned>(unit - u'0');
        // Checked after each digit, so number cannot overflow its 64 bits: 4294967295 passes and
        // 4294967296 is refused.
        if (number > 0xFFFFFFFFull) return false;
    }
    value = static_cast<unsigned>(number);
    return true;
}

Name::Name(UnitsView units) {
    if (units.size() > 0xFFFFFFFFu) throw ZBaseException(ZString("settings name too long"));
    // Set before onHeap is asked, which goes by the size: 10 units stay in place, 11 go to the
    // heap.
    m_size = static_cast<std::uint32_t>(units.size());
    char16_t* to = m_inline;
    if (onHeap()) {
        to = new char16_t[units.size()];
        setHeap(to);
    }
    if (!units.empty()) std::memcpy(to, units.data(), units.size() * sizeof(char16_t));
}

Name::Name(std::unique_ptr<char16_t[]> units, std::size_t size) {
    // A short name is copied in place and the given array is freed with its unique_ptr.
    if (size <= kInline) {
        *this = Name(UnitsView(units.get(), size));
        return;
    }
    if (size > 0xFFFFFFFFu) throw ZBaseException(ZString("settings name too long"));
    m_size = static_cast<std::uint32_t>(size);
    // Released after the size check, so that a refused name still frees its array.
    setHeap(units.release());
}

Name::Name(Name&& other) noexcept : m_size(other.m_size) {
    // Copies the units or the heap address alike, without asking which it is.
    std::memcpy(m_inline, other.m_inline, sizeof m_inline);
    // Size 0 makes other an empty name in place, so that its destructor does not free the heap
    // units now owned here.
    other.m_size = 0;
}

// The parameter is already a copy or a moved name, so swapping cannot fail, and the old units are
// freed with other.
Name& Name::operator=(Name other) noexcept {
    std::swap(m_size, other.m_size);
    char16_t units[kInline];
    std::memcpy(units, m_inline, sizeof units);
    std::memcpy(m_inline, other.m_inline, sizeof units);
    std::memcpy(other.m_inline, units, sizeof units);
    return *this;
}

Values::Values(const Values& other) {
    *this = other;
}

Values& Values::operator=(const Values& other) {
    if (this == &other) return *this;
    // Built aside first: if an allocation throws, this keeps its values. The copy gets a block of
    // its own, even when other's lies in an arena chunk.
    Values copy;
    copy.reserve(other.m_size);
    copy.append(other.data(), other.m_size);
    // append adds units without counting values, so the count is carried over by hand.
    copy.m_count = other.m_count;
    return *this = std::move(copy);
}

Values& Values::operator=(Values&& other) noexcept {
    if (this == &other) return *this;
    releaseBlock();
    m_block = other.m_block;
    m_size = other.m_size;
    m_count = other.m_count;
    m_cursorIndex = other.m_cursorIndex;
    m_cursorOffset = other.m_cursorOffset;
    // Cleared before other.clear(), which would otherwise release the block just taken over.
    other.m_block = nullptr;
    other.clear();
    return *this;
}

void Values::reallocate(std::size_t capacity) {
    auto* block = new char16_t[kHeaderUnits + capacity];
    block[0] = static_cast<char16_t>(capacity >> 16);
    block[1] = static_cast<char16_t>(capacity & 0xFFFF);
    // Distance 0 tells releaseBlock that this block goes back with delete[] and not to a chunk.
    block[2] = block[3] = 0;
    // Copied before the old block is released, as data() still points into it. A block outgrowing
    // its place in a chunk moves out to the heap here.
    if (m_size) std::memcpy(block + kHeaderUnits, data(), m_size * sizeof(char16_t));
    releaseBlock();
    m_block = block;
}

// m_block is left dangling; callers set it anew right after, except the destructor.
void Values::releaseBlock() noexcept {
    if (!m_block) return;
    std::size_t distance = chunkDistance(m_block);
    if (distance == 0)
        delete[] m_block;
    else
        dropChunk(m_block - distance);
}

// With room for 100 units, a total of 101 gives a block of 150; with no block yet, half of nothing
// adds nothing.
void Values::reserve(std::size_t total) {
    std::size_t room = capacity();
    if (total <= room) return;
    checkLength(total);
    // Growing by half keeps appending linear; the first value gets exactly its room.
    reallocate(std::max(total, std::min(kMaxValueUnits, room + room / 2)));
}

void Values::growBy(std::size_t count) {
    // count is checked before it is added to m_size, so that the sum cannot wrap; reserve then
    // checks the total.
    checkLength(count);
    reserve(m_size + count);
}

void Values::reserveValue(std::size_t count) {
    // count is compared first, so that the sum beside it cannot wrap.
    if (count <= kMaxValueUnits && m_size + kLengthUnits + count <= kMaxValueUnits)
        reserve(m_size + kLengthUnits + count);
}

void Values::reserveValue(std::size_t count, BlockArena& arena) {
    // Arena room is for a setting's first block; one that has a block grows by ordinary
    // allocation.
    if (m_block || count > kMaxCarvedUnits) return reserveValue(count);
    std::size_t capacity = kLengthUnits + count;
    m_block = arena.carve(kHeaderUnits + capacity);
    // carve can still refuse, as the header and length count too: 2043 units of value need a block
    // of 2049, one over the limit.
    if (!m_block) return reserveValue(count);
    // carve wrote the distance; the capacity in the first two units is up to the caller.
    putLength(m_block, 0, capacity);
}

// units must not point into this block, which growing may free before the copy.
void Values::append(const char16_t* units, std::size_t count) {
    if (count == 0) return;
    reserveMore(count);
    std::memcpy(data() + m_size, units, count * sizeof(char16_t));
    m_size += static_cast<std::uint32_t>(count);
}

std::size_t Values::size() const {
    if (m_size == 0) return 0;
    // The kept count answers at once; with the kUncounted mark in its place, the values are walked
    // and counted.
    if (m_count != kUncounted) return m_count;
    std::size_t count = 0;
    forEach([&count](UnitsView) { ++count; });
    if (count < kUncounted) m_count = static_cast<std::uint32_t>(count);
    return count;
}

// Offset of the value at index, or m_size for an index at the end. The values "ab" and "c" start
// at 0 and 4, and the end is 7.
std::size_t Values::offsetOf(std::size_t index) const {
    std::size_t i = 0, offset = 0;
    // Walks on from the cursor when index is not before it, so that reading in order takes one
    // step each; an earlier index starts over from 0.
    if (index >= m_cursorIndex && m_cursorOffset <= m_size) {
        i = m_cursorIndex;
        offset = m_cursorOffset;
    }
    for (; i < index && offset < m_size; ++i) offset += kLengthUnits + lengthAt(offset);
    // The cursor now marks the value looked up (whose place a change of it keeps), or nothing.
    bool fits = i < kUncounted && offset <= 0xFFFFFFFFu;
    // Index and offset are set together, since a pair that did not match would send later lookups
    // to the wrong place; 0 and 0 is a valid pair.
    m_cursorIndex = fits ? static_cast<std::uint32_t>(i) : 0;
    m_cursorOffset = fits ? static_cast<std::uint32_t>(offset) : 0;
    return offset;
}

// The view points into the block and holds until the values are next changed.
UnitsView Values::operator[](std::size_t index) const {
    std::size_t offset = offsetOf(index);
    return units().substr(offset + kLengthUnits, lengthAt(offset));
}

void Values::push_back(UnitsView value) {
    checkLength(value.size());
    // Room for the length and the units at once: the steps below allocate no more, and a failure
    // here leaves the values as they were.
    reserveMore(kLengthUnits + value.size());
    std::size_t begin = beginValue();
    append(value.data(), value.size());
    endValue(begin);
}

void Values::put(std::size_t index, UnitsView value) {
    checkLength(value.size());
    // This also moves the cursor to the value being changed, so that it cannot stay on a later one
    // whose offset shifts below.
    std::size_t offset = offsetOf(index);
    if (offset == m_size) return push_back(value);
    std::size_t oldLength = lengthAt(offset), tail = offset + kLengthUnits + oldLength;
    // Putting "xyz" over "ab" in "ab", "c" gives 7 - 2 + 3 = 8 units, and the 3 units of "c" move
    // from offset 4 to 5.
    std::size_t total = m_size - oldLength + value.size();
    reserve(total);
    // The values after this one move to where its new end will be.
    char16_t* at = data() + offset + kLengthUnits;
    // memmove, as the old and new places of the tail may overlap. It must run before the new value
    // is copied, which could overwrite the tail.
    std::memmove(at + value.size(), at + oldLength, (m_size - tail) * sizeof(char16_t));
    if (!value.empty()) std::memcpy(at, value.data(), value.size() * sizeof(char16_t));
    m_size = static_cast<std::uint32_t>(total);
    putLength(data(), offset, value.size());
}

void Values::clear() noexcept {
    releaseBlock();
    m_block = nullptr;
    m_size = m_count = m_cursorIndex = m_cursorOffset = 0;
}

// The length is whatever was appended since begin, written over the zero that beginValue put
// there.
UnitsView Values::endValue(std::size_t begin) {
    // A value appended: the others keep their places.
    if (m_count != kUncounted) ++m_count;
    std::size_t length = m_size - begin - kLengthUnits;
    putLength(data(), begin, length);
    return units().substr(begin + kLengthUnits, length);
}

namespace {

// Calls visit with each element of a non-empty path until it returns false; refuses an empty
// element and a path deeper than kMaxDepth among the elements it reaches.
template <typename Visit>
void forEachElement(std::wstring_view path, Visit visit) {
    std::size_t depth = 0;
    std::size_t start = 0;
    while (true) {
        std::size_t dot = path.find(L'.', start);
        std::wstring_view element =
            path.substr(start, dot == std::wstring_view::npos ? dot : dot - start);
        // Catches "a..b" and also a path ending in a dot, whose last element is empty.
        if (element.empty()) refusePath(path, "empty path element");
        // An element counts as one node: 256 pass, the 257th is refused.
        if (++depth > kMaxDepth) refusePath(path, "nested too deep");
        // When visit stops early, the rest of the path is not checked.
        if (!visit(element) || dot == std::wstring_view::npos) return;
        start = dot + 1;
    }
}

// Serves const and other trees alike. A missing element makes node null and ends the walk there.
template <typename NodeT>
NodeT* walk(NodeT* node, std::wstring_view path) {
    if (path.empty()) return node;
    forEachElement(path, [&node](std::wstring_view element) {
        auto found = node->nodes.find(element);
        node = found == node->nodes.end() ? nullptr : found->second.get();
        return node != nullptr;
    });
    return node;
}

// Moves the entries of source into target; mergeBoth joins an entry present in both.
template <typename Map, typename MergeBoth>
void mergeMaps(Map& target, Map& source, bool createMissing, MergeBoth mergeBoth) {
    // An empty target takes all entries in one swap, without visiting them.
    if (createMissing && target.empty()) return target.swap(source);
    for (auto entry = source.begin(); entry != source.end();) {
        // Taken before the entry may be extracted, which would leave no way on from it.
        auto next = std::next(entry);
        // Serves both as the search and as the place to insert. Extracted entries move as they
        // are, with no name or setting copied; entries not taken stay in source.
        auto at = target.lower_bound(entry->first);
        if (at != target.end() && at->first == entry->first)
            mergeBoth(at->second, entry->second);
        else if (createMissing)
            target.insert(at, source.extract(entry));
        entry = next;
    }
}

}  // namespace

// "a.b.c" gives "a.b" and "c"; "c" alone gives the root's empty path. Both parts are views into
// key, which must outlive them.
SettingKey splitKey(std::wstring_view key) {
    std::size_t dot = key.rfind(L'.');
    SettingKey split = dot == std::wstring_view::npos
                           ? SettingKey{std::wstring_view(), key}
                           : SettingKey{key.substr(0, dot), key.substr(dot + 1)};
    if (split.name.empty()) refusePath(key, "empty setting name");
    // ".c" would otherwise split into an empty node path, which means the root.
    if (dot == 0) refusePath(key, "empty path element");
    return split;
}

std::vector<std::wstring_view> splitPath(std::wstring_view path) {
    std::vector<std::wstring_view> elements;
    if (path.empty()) return elements;
    forEachElement(path, [&elements](std::wstring_view element) {
        elements.push_back(element);
        return true;
    });
    return elements;
}

const Node* findNode(const Node& root, std::wstring_view path) {
    return walk(&root, path);
}

Node* findNode(Node& root, std::wstring_view path) {
    return walk(&root, path);
}

Node& makeNode(Node& root, std::wstring_view path) {
    Node* node = &root;
    // The whole path is split and checked before the first node is made, so that a refused path
    // leaves the tree unchanged.
    for (std::wstring_view element : splitPath(path)) {
        // Searched with the wide text; the name is converted to units just for a node that has to
        // be made.
        auto found = node->nodes.find(element);
        if (found == node->nodes.end())
            found = node->nodes.emplace(toUnits(element), std::make_unique<Node>()).first;
        node = found->second.get();
    }
    return *node;
}

const Setting* findSetting(const Node& root, std::wstring_view key) {
    // A malformed key throws here, while a missing node or setting gives null.
    SettingKey split = splitKey(key);
    const Node* node = findNode(root, split.nodePath);
    if (!node) return nullptr;
    auto found = node->settings.find(split.name);
    return found == node->settings.end() ? nullptr : &found->second;
}

Setting* findSetting(Node& root, std::wstring_view key) {
    // Casting const away is sound because root itself was passed as non-const.
    return const_cast<Setting*>(findSetting(static_cast<const Node&>(root), key));
}

std::size_t height(const Node& node) {
    std::size_t below = 0;
    // A node with no sub-nodes has height 0; one holding a, which holds b, has height 2.
    for (const auto& entry : node.nodes) below = std::max(below, 1 + height(*entry.second));
    return below;
}

void merge(Node& target, Node&& source, bool createMissing) {
    // A setting in both is replaced whole, its type with its values, while nodes in both are
    // merged recursively. Without createMissing, sub-nodes that target lacks are passed over with
    // all they hold.
    mergeMaps(target.settings, source.settings, createMissing,
              [](Setting& into, Setting& from) { into = std::move(from); });
    mergeMaps(target.nodes, source.nodes, createMissing,
              [createMissing](std::unique_ptr<Node>& into, std::unique_ptr<Node>& from) {
                  merge(*into, std::move(*from), createMissing);
              });
}

Node& storeRoot() {
    // Made at the first call, so that code running during static initialization can use the store
    // already.
    static NeverDestroyed<Node> root;
    return root.get();
}

}  // namespace settings_tree
