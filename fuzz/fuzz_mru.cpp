// Recent-list entries ("path$page$page") from the input, read and rewritten through the
// library. Lines of the input: the list's limit, a project path, its new pages joined by "$",
// then the entries of "USER.SYSTEM.GUI.MRU".
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <list>
#include <vector>

#include "FuzzHost.h"
#include "NKMruProjects.h"
#include "ZSettings.h"
#include "ZStringTokenizer.h"

namespace {

const ZString kMruKey = L"USER.SYSTEM.GUI.MRU";
const ZString kLimitKey = L"USER.SYSTEM.GUI.LAST_PROJECTS_COUNT";
constexpr unsigned kMaxShown = 10;

void store(const std::vector<ZString>& entries, const ZString& limitText) {
    unsigned limit = 0;
    if (limitText.get(limit)) {
        ZSettings::addUIntSetting(kLimitKey, DS_UINT, nullptr, ZSettings::createMissing);
        ZSettings::setUIntSetting(kLimitKey, limit, 0);
    }
    if (entries.empty()) return;
    ZSettings::replaceSetting(kMruKey, DS_STRING, entries);
}

std::vector<ZString> storedEntries() {
    std::vector<ZString> entries;
    for (unsigned i = 0; i < ZSettings::getCountOfValues(kMruKey); ++i)
        entries.push_back(ZSettings::getStringSetting(kMruKey, i));
    return entries;
}

ZString projectOf(const ZString& entry) {
    return entry.substr(0, entry.find(L'$'));
}

void checkProjects(const std::vector<ZString>& entries) {
    for (unsigned i = 0; i <= entries.size(); ++i) {
        ZString path = L"stale";
        bool found = NKMruProjects::getProject(path, i);
        ZString expected = i < entries.size() ? projectOf(entries[i]) : ZString();
        fuzz_host::require(path == expected && found == !expected.isEmpty());
    }
    std::list<ZString> projects;
    NKMruProjects::getProjects(projects);
    fuzz_host::require(projects.size() <= std::min<std::size_t>(kMaxShown, entries.size()));
    auto entry = entries.begin();
    for (const ZString& project : projects) fuzz_host::require(project == projectOf(*entry++));
}

// Pages that the entry format can carry: not empty, no "$".
std::list<ZString> pagesOf(const ZString& joined) {
    std::list<ZString> pages;
    ZStringTokenizer tokens(joined, L"$");
    ZString page;
    for (bool more = tokens.first(page); more; more = tokens.next(page))
        if (!page.isEmpty()) pages.push_back(page);
    return pages;
}

void checkSetPages(const ZString& path, const std::list<ZString>& pages) {
    std::vector<ZString> before = storedEntries();
    bool set = NKMruProjects::setPages(path, pages);
    std::vector<ZString> after = storedEntries();
    fuzz_host::require(after.size() == before.size());
    auto changed = std::mismatch(before.begin(), before.end(), after.begin());
    if (!set) {
        fuzz_host::require(changed.first == before.end());
        return;
    }
    fuzz_host::require(
        changed.first == before.end() ||
        std::equal(std::next(changed.first), before.end(), std::next(changed.second)));
    bool plainPath = !path.isEmpty() && path.find(L'$') == ZString::npos;
    if (!plainPath || pages.empty()) return;
    std::list<ZString> read;
    fuzz_host::require(NKMruProjects::getPages(path, read));
    fuzz_host::require(read.size() >= pages.size() &&
                       std::equal(pages.begin(), pages.end(), read.begin()));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_host::start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<ZString> lines = fuzz_host::lines(data, size);
    std::vector<ZString> entries(lines.begin() + std::min<std::size_t>(3, lines.size()),
                                 lines.end());
    ZString path = fuzz_host::lineAt(lines, 1);
    fuzz_host::clearStore();
    store(entries, fuzz_host::lineAt(lines, 0));
    checkProjects(entries);
    std::list<ZString> pages;
    NKMruProjects::getPages(path, pages);
    checkSetPages(path, pagesOf(fuzz_host::lineAt(lines, 2)));
    return 0;
}
