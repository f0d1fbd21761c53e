// The help viewer: what the HTML Help viewer shows for a request on a compiled help file, with
// the page extracted to the cache for the desktop's browser.
#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "ChmContainer.h"
#include "HelpCache.h"
#include "HelpFile.h"
#include "HelpViewer.h"
#include "Markup.h"
#include "NkExport.h"

namespace {

using help_viewer::Kind;
using help_viewer::Request;
using help_viewer::Shown;

// A request that shows nothing: its sentence.
struct NotShown : std::runtime_error {
    using std::runtime_error::runtime_error;
};

bool sameNoCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
               return lower(x) == lower(y);
           });
}

std::string trimmed(const std::string& text) {
    std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return std::string();
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::string hex(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", static_cast<unsigned>(value));
    return text;
}

class HelpFile {
  public:
    explicit HelpFile(const std::string& fileName) : m_container(fileName) {
        m_system = help_file::readSystem(entry("/#SYSTEM"));
        if (m_container.has("/#WINDOWS"))
            m_windows = help_file::readWindows(entry("/#WINDOWS"), entry("/#STRINGS"));
    }

    // The window type asked for, or the file's default one; the file's own settings fill in
    // what the type leaves empty, and all of it for a type the file does not define.
    help_file::WindowType windowType(const std::optional<std::string>& name) const {
        std::string wanted = name ? *name : m_system.defaultWindow;
        help_file::WindowType type;
        auto found = std::find_if(m_windows.begin(), m_windows.end(), [&](const auto& window) {
            return sameNoCase(window.name, wanted);
        });
        if (found != m_windows.end()) {
            type = *found;
        } else if (name) {
            type.name = *name;
            type.defined = false;
        }
        if (type.caption.empty()) type.caption = m_system.title;
        if (type.defaultTopic.empty()) type.defaultTopic = m_system.defaultTopic;
        if (type.index.empty()) type.index = m_system.index;
        if (type.contents.empty()) type.contents = m_system.contents;
        return type;
    }

    std::string contextTopic(std::uint32_t id) const {
        if (!m_container.has("/#IVB")) throw NotShown(file() + " has no context map");
        auto map = help_file::readContextMap(entry("/#IVB"), entry("/#STRINGS"));
        auto found = map.find(id);
        if (found == map.end())
            throw NotShown(file() + ": the context id " + hex(id) + " is not in its map");
        return found->second;
    }

    // The topic of the first of the keywords the index holds; none when it holds none.
    std::optional<std::string> keywordTopic(const std::string& index,
                                            const std::string& keywords) const {
        auto entries = help_file::readSiteMap(entry(page(index)));
        for (std::size_t at = 0; at <= keywords.size();) {
            std::size_t end = std::min(keywords.find(';', at), keywords.size());
            std::string keyword = trimmed(keywords.substr(at, end - at));
            at = end + 1;
            for (const help_file::Keyword& entry : entries)
                if (!keyword.empty() && sameNoCase(entry.name, keyword)) return entry.topic;
        }
        return std::nullopt;
    }

    // The container's name of a topic, which must be there.
    std::string page(const std::string& topic) const {
        auto name = help_file::resolve(topic);
        if (!name || !m_container.has(*name))
            throw NotShown(file() + " has no page \"" + topic + "\"");
        return *name;
    }

    std::string entry(const std::string& name) const {
        if (!m_container.has(name)) throw NotShown(file() + " is damaged: it has no " + name);
        return m_container.read(name);
    }

    bool has(const std::string& name) const { return m_container.has(name); }
    const std::string& file() const { return m_container.fileName(); }

  private:
    ChmContainer m_container;
    help_file::System m_system;
    std::vector<help_file::WindowType> m_windows;
};

// The page's name, its title when it has none of its own, and its bytes when they are not the
// container's.
struct Topic {
    std::string name;
    std::string title;
    std::optional<std::string> page;
};

std::string escapedHtml(const std::string& text) {
    std::string out;
    for (char c : text) markup::appendEscaped(out, c, true);
    return out;
}

// The index as a page beside the index file: each keyword whose topic is there, linked to it.
Topic indexPage(const HelpFile& help, const std::string& index) {
    std::string name = help.page(index);
    std::string up;
    for (std::size_t slash = name.find('/', 1); slash != std::string::npos;
         slash = name.find('/', slash + 1))
        up += "../";
    std::string page = "<html><head><title>Index</title></head><body><h1>Index</h1><ul>\n";
    for (const help_file::Keyword& keyword : help_file::readSiteMap(help.entry(name))) {
        std::optional<std::string> topic;
        try {
            topic = help_file::resolve(keyword.topic);
        } catch (const std::runtime_error&) {
            continue;  // a name that leads outside links nowhere
        }
        if (!topic || !help.has(*topic)) continue;
        page += "<li><a href=\"" + escapedHtml(up + topic->substr(1)) + "\">" +
                escapedHtml(keyword.name) + "</a></li>\n";
    }
    return {name + ".html", "Index", page + "</ul></body></html>\n"};
}

Topic topicOf(const HelpFile& help, const help_file::WindowType& window, const Request& request) {
    switch (request.kind) {
        case Kind::context:
            return {help.page(help.contextTopic(request.contextId)), "", std::nullopt};
        case Kind::keyword: {
            if (window.index.empty()) throw NotShown(help.file() + " has no index");
            if (auto topic = help.keywordTopic(window.index, request.keywords))
                return {help.page(*topic), "", std::nullopt};
            if (!request.indexOnFail)
                throw NotShown(help.file() + ": its index has no keyword \"" + request.keywords +
                               "\"");
            return indexPage(help, window.index);
        }
        case Kind::topic:
        case Kind::search:
            break;
    }
    std::string topic = request.topic ? *request.topic : window.defaultTopic;
    if (topic.empty()) throw NotShown(help.file() + " names no default topic");
    return {help.page(topic), "", std::nullopt};
}

// The page and what it refers to, in the cache; refusals become notes.
std::string extract(const HelpFile& help, const std::string& name, const std::string& bytes,
                    Shown& shown) {
    std::string folder = help_cache::folderFor(help.file());
    std::string path = help_cache::store(folder, name, bytes);
    std::vector<std::string> refused;
    for (const std::string& reference : help_file::pageReferences(bytes, name, refused)) {
        if (!help.has(reference) || reference == name) continue;
        try {
            help_cache::store(folder, reference, help.entry(reference));
        } catch (const std::runtime_error& error) {
            refused.push_back(error.what());
        }
    }
    for (const std::string& refusal : refused) shown.notes.push_back(help.file() + ": " + refusal);
    return path;
}

// The name the contents give the page; empty when they give none or cannot be read.
std::string contentsTitle(const HelpFile& help, const std::string& contents,
                          const std::string& name) {
    std::vector<help_file::Keyword> entries;
    try {
        if (!contents.empty()) entries = help_file::readSiteMap(help.entry(help.page(contents)));
    } catch (const std::runtime_error&) {
        return std::string();
    }
    for (const help_file::Keyword& entry : entries) {
        try {
            if (help_file::resolve(entry.topic) == name) return entry.name;
        } catch (const std::runtime_error&) {
            // a name that leads outside names no page of the file
        }
    }
    return std::string();
}

void show(const Request& request, Shown& shown) {
    HelpFile help(request.file);
    help_file::WindowType window = help.windowType(request.windowType);
    Topic topic = topicOf(help, window, request);
    std::string page = topic.page ? *topic.page : help.entry(topic.name);
    shown.page = extract(help, topic.name, page, shown);
    std::string title = help_file::pageTitle(page);
    if (title.empty()) title = contentsTitle(help, window.contents, topic.name);
    shown.title = !topic.title.empty() ? topic.title
                  : !title.empty()     ? title
                                       : topic.name.substr(1);
    shown.windowType = window.name;
    shown.windowTypeDefined = window.defined;
    shown.caption = window.caption;
    shown.opened = true;
}

}  // namespace

extern "C" NK_EXPORT void nk_help_viewer_show(const Request& request, Shown& shown) {
    shown = Shown();
    try {
        show(request, shown);
    } catch (const NotShown& refusal) {
        shown.notes.push_back(refusal.what());
    } catch (const std::bad_alloc&) {
        shown.notes.push_back(request.file + ": out of memory");
    } catch (const std::runtime_error& failure) {
        std::string sentence = failure.what();
        bool named = sentence.compare(0, request.file.size(), request.file) == 0;
        shown.notes.push_back(named ? sentence : request.file + ": " + sentence);
    }
    if (!shown.opened) {
        std::vector<std::string> notes = std::move(shown.notes);
        shown = Shown();
        shown.notes = std::move(notes);
    }
}
