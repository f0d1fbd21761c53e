#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "ChmContainer.h"

/// What a compiled help file says about itself, read from its container's system entries. Every
/// length and offset is checked against the entry it points into; a damaged entry throws
/// std::runtime_error with a sentence.
namespace help_file {

struct WindowType {
    std::string name, caption, contents, index, defaultTopic;
    bool defined = true;
};

struct System {
    std::string contents, index, defaultTopic, title, defaultWindow;
};

struct Keyword {
    std::string name;
    std::string topic;
};

/// Little-endian fields of an entry, each read only when it lies inside.
class Fields {
  public:
    Fields(const std::string& bytes, const std::string& what) : m_bytes(bytes), m_what(what) {}
    std::uint16_t word(std::size_t offset) const;
    std::uint32_t dword(std::size_t offset) const;
    /// The text at offset up to its NUL, which must lie inside too.
    std::string text(std::size_t offset) const;
    std::size_t size() const { return m_bytes.size(); }
    [[noreturn]] void damaged(const std::string& why) const;

  private:
    void need(std::size_t offset, std::size_t length) const;
    const std::string& m_bytes;
    std::string m_what;
};

System readSystem(const std::string& bytes);
std::vector<WindowType> readWindows(const std::string& windows, const std::string& strings);
std::map<std::uint32_t, std::string> readContextMap(const std::string& map,
                                                    const std::string& strings);
/// The entries of a site map (the index, the contents), each with the first topic it names.
std::vector<Keyword> readSiteMap(const std::string& text);

/// A name inside the container for a reference made from the entry "from": "/a/b.htm" for
/// "b.htm" made from "/a/x.htm". Anchors and queries are dropped. None for a link to elsewhere
/// (a scheme, "//host"); throws std::runtime_error when the name leads above the container's root
/// or holds a backslash, a NUL or a control character.
std::optional<std::string> resolve(const std::string& reference, const std::string& from = "/");

/// The page's title: its <title> element; empty when it has none.
std::string pageTitle(const std::string& page);
/// The local pages a page refers to (href and src attributes), resolved against it. References
/// that lead outside are left out and described in refused.
std::vector<std::string> pageReferences(const std::string& page, const std::string& name,
                                        std::vector<std::string>& refused);

}  // namespace help_file
