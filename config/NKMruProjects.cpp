// The recent projects list in the user settings, with the pages of each project, and its numbered
// items in a menu.
#include "NKMruProjects.h"

#include <vector>

#include "NkSettingKeys.h"
#include "ZBaseException.h"
#include "ZFileName.h"
#include "ZSettings.h"
#include "ZStringTokenizer.h"

namespace {
constexpr unsigned int kMaxProjects = 10;
constexpr wchar_t kPageDelimiter[] = L"$";

unsigned int readLimit() {
    unsigned int limit = ZSettings::getUIntSetting(kLastProjectsCount, 0);
    return limit > kMaxProjects ? kMaxProjects : limit;
}

// Entries to look at: those within the limit that the list holds.
unsigned int usedCount() {
    unsigned int limit = readLimit();
    unsigned int count = ZSettings::getCountOfValues(kMruList);
    return count < limit ? count : limit;
}

ZString entryAt(unsigned int index) {
    return ZSettings::getStringSetting(kMruList, index);
}

ZString projectOf(const ZString& entry) {
    ZString path;
    ZStringTokenizer(entry, kPageDelimiter).first(path);
    return path;
}

void appendPagesOf(const ZString& entry, std::list<ZString>& pages) {
    ZStringTokenizer tokens(entry, kPageDelimiter);
    ZString page;
    tokens.first(page);
    while (tokens.next(page))
        if (!page.isEmpty()) pages.push_back(page);
}

bool isEntryOf(const ZString& entry, const ZString& path) {
    return projectOf(entry).compareNoCase(path) == 0;
}

// Whether find_ignoreCase finds path at position 0, without searching the rest of the entry.
bool beginsWithNoCase(const ZString& entry, const ZString& path) {
    return entry.mid(0, path.size()).compareNoCase(path) == 0;
}

// The older entries that stay behind path, read until the new list reaches the limit.
void appendOlderEntries(const ZString& path, std::vector<ZString>& entries) {
    unsigned int limit = readLimit();
    unsigned int count = ZSettings::getCountOfValues(kMruList);
    for (unsigned int i = 0; i < count; ++i) {
        ZString entry = entryAt(i);
        if (!beginsWithNoCase(entry, path)) entries.push_back(std::move(entry));
        if (entries.size() >= limit) break;
    }
}

// Menus show "&" only when it is doubled.
ZString menuText(const ZString& text) {
    ZString shown;
    for (wchar_t unit : text) {
        if (unit == L'&') shown += L'&';
        shown += unit;
    }
    return shown;
}

// "&1 name" to "&9 name", then "1&0 name".
ZString menuLabel(unsigned int number, const ZString& fileName) {
    ZString label;
    label.set(number);
    label.insert(number < kMaxProjects ? 0 : 1, 1, L'&');
    return label + L" " + menuText(fileName);
}

std::list<ZString> menuFileNames() {
    std::list<ZString> projects, names;
    NKMruProjects::getProjects(projects);
    try {
        for (const ZString& path : projects) {
            if (path.isEmpty()) continue;
            ZString name = ZFileName(path).getFileName(false);
            if (!name.isEmpty()) names.push_back(name);
        }
    } catch (ZBaseException& error) {
        error.fixMessage();
    }
    return names;
}

// Where the items go: at the item firstID, or else two before the end (negative for a menu of
// fewer than two items, which the menu takes as unsigned, as Windows does).
int insertPosition(const CMenu& menu, unsigned int firstID) {
    for (int i = 0; static_cast<UINT>(i) < menu.GetMenuItemCount(); ++i)
        if (menu.GetMenuItemID(i) == firstID) return i;
    return static_cast<int>(menu.GetMenuItemCount()) - 2;
}
}  // namespace

NKMruProjects::~NKMruProjects() = default;

bool NKMruProjects::getProject(ZString& path, unsigned int index) {
    path.makeEmpty();
    try {
        if (!ZSettings::existSetting(kMruList, true)) return false;
        unsigned int count = ZSettings::getCountOfValues(kMruList);
        if (index >= count) return false;
        path = projectOf(entryAt(index));
        return !path.isEmpty();
    } catch (ZBaseException& error) {
        error.fixMessage();
        return false;
    }
}

void NKMruProjects::getProjects(std::list<ZString>& projects) {
    try {
        if (!ZSettings::existSetting(kMruList, true)) return;
        unsigned int used = usedCount();
        for (unsigned int i = 0; i < used; ++i) projects.push_back(projectOf(entryAt(i)));
    } catch (ZBaseException& error) {
        error.fixMessage();
    }
}

bool NKMruProjects::setProject(const ZString& path) {
    try {
        std::vector<ZString> entries{path};
        if (ZSettings::existSetting(kMruList, true)) appendOlderEntries(path, entries);
        ZSettings::replaceSetting(kMruList, DS_STRING, entries);
        return true;
    } catch (ZBaseException& error) {
        error.fixMessage();
        return false;
    }
}

bool NKMruProjects::getPages(const ZString& path, std::list<ZString>& pages) {
    pages.clear();
    try {
        if (!ZSettings::existSetting(kMruList, true)) return false;
        unsigned int used = usedCount();
        for (unsigned int i = 0; i < used; ++i) {
            ZString entry = entryAt(i);
            if (isEntryOf(entry, path)) appendPagesOf(entry, pages);
        }
    } catch (ZBaseException& error) {
        error.fixMessage();
    }
    return !pages.empty();
}

bool NKMruProjects::setPages(const ZString& path, const std::list<ZString>& pages) {
    try {
        if (!ZSettings::existSetting(kMruList, true)) return false;
        unsigned int used = usedCount();
        for (unsigned int i = 0; i < used; ++i) {
            if (!isEntryOf(entryAt(i), path)) continue;
            ZString entry = path;
            for (const ZString& page : pages) entry += kPageDelimiter + page;
            ZSettings::setStringSetting(kMruList, entry, i);
            return true;
        }
    } catch (ZBaseException& error) {
        error.fixMessage();
    }
    return false;
}

void NKMruProjects::insertMenuItems(CMenu* menu, unsigned int firstID) {
    std::list<ZString> names = menuFileNames();
    // A CMenu without a live menu would count its items as (UINT)-1.
    if (!menu || !IsMenu(menu->GetSafeHmenu()) || names.empty()) return;
    int position = insertPosition(*menu, firstID);
    for (unsigned int k = 0; k < kMaxProjects; ++k) menu->RemoveMenu(firstID + k, MF_BYCOMMAND);
    unsigned int inserted = 0;
    for (const ZString& name : names) {
        ZString label = menuLabel(inserted + 1, name);
        if (InsertMenuW(menu->m_hMenu, static_cast<UINT>(position) + inserted,
                        MF_BYPOSITION | MF_STRING, firstID + inserted, label.c_str()))
            ++inserted;
    }
}
