#pragma once

#include <list>
#include <vector>

#include "ConfigTest.h"
#include "NKMruProjects.h"

constexpr wchar_t kMruKey[] = L"USER.SYSTEM.GUI.MRU";
constexpr wchar_t kLimitKey[] = L"USER.SYSTEM.GUI.LAST_PROJECTS_COUNT";

// A limit that the store does not hold.
constexpr int kNoLimit = -1;

class MruTest : public ConfigTest {
  protected:
    static void putList(const std::vector<ZString>& entries, int limit) {
        putStrings(kMruKey, entries);
        if (limit != kNoLimit) putUInt(kLimitKey, static_cast<unsigned>(limit));
    }
    static std::vector<ZString> storedList() {
        std::vector<ZString> entries;
        for (unsigned i = 0; i < ZSettings::getCountOfValues(kMruKey); ++i)
            entries.push_back(ZSettings::getStringSetting(kMruKey, i));
        return entries;
    }
    // Twelve entries: P0 to P11.
    static std::vector<ZString> twelveEntries() {
        std::vector<ZString> entries;
        for (int i = 0; i < 12; ++i)
            entries.push_back(ZString(L"C:\\prj\\P") + ZString(std::to_wstring(i)));
        return entries;
    }
};
