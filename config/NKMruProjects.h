#pragma once

#include <list>

#include "CMenu.h"
#include "NkExport.h"
#include "ZString.h"

/// The recently used projects, most recent first, each with the pages remembered for it, kept in
/// the user settings as "path$page$page" entries. Nothing is held between calls.
class NK_EXPORT NKMruProjects {
  public:
    NKMruProjects() = default;
    NKMruProjects(const NKMruProjects&) = default;
    NKMruProjects& operator=(const NKMruProjects&) = default;
    virtual ~NKMruProjects();

    /// True when the entry at index (the limit not applied) has a non-empty path.
    static bool getProject(ZString& path, unsigned int index);
    /// Appends the paths of the entries within the limit.
    static void getProjects(std::list<ZString>& projects);
    /// Puts path at the head as a bare path, dropping every entry that begins with it ignoring
    /// case. The list is replaced in one step: a store failure leaves the old list (false).
    static bool setProject(const ZString& path);
    /// The non-empty pages of every entry of the project, ignoring case.
    static bool getPages(const ZString& path, std::list<ZString>& pages);
    /// Rewrites the project's first entry with the pages; false when it has none.
    static bool setPages(const ZString& path, const std::list<ZString>& pages);
    /// Numbered items for the file names of the projects, from firstID on, in place of the
    /// items firstID to firstID + 9.
    static void insertMenuItems(CMenu* menu, unsigned int firstID);
};
