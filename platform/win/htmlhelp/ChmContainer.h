#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

/// A compiled help file's container, read by libmspack from the file's bytes in memory. Entries
/// are found by name without regard to ASCII case, as the viewer finds them.
class ChmContainer {
  public:
    /// The most one entry may expand to: a small file cannot make the reader exhaust memory.
    static constexpr std::size_t kMaxEntrySize = std::size_t(64) << 20;

    /// Throws std::runtime_error with a sentence when the file cannot be read or is no container.
    explicit ChmContainer(const std::string& fileName);
    /// The container of bytes, named fileName in sentences.
    ChmContainer(const std::string& fileName, std::string bytes);
    ~ChmContainer();
    ChmContainer(const ChmContainer&) = delete;
    ChmContainer& operator=(const ChmContainer&) = delete;

    bool has(const std::string& name) const;
    /// The entry's bytes; throws std::runtime_error when it is missing or cannot be expanded.
    std::string read(const std::string& name) const;
    const std::string& fileName() const { return m_fileName; }
    /// The names of the entries, as the container spells them.
    std::vector<std::string> names() const;

    struct Library;

  private:
    void open();

    std::string m_fileName;
    std::string m_bytes;
    std::unique_ptr<Library> m_library;
    // Lower-case name to libmspack's entry.
    std::map<std::string, void*> m_entries;
};
