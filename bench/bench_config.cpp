// Sorting 2,000 toolbar names by their resource titles beside sorting the same names by titles
// worked out beforehand with the same collator; putting a project at the head of a full recent
// list beside writing its ten values with bare store calls.
#include <algorithm>
#include <string>
#include <vector>

#include "BenchRatios.h"
#include "CDynLinkLibrary.h"
#include "CString.h"
#include "NKMruProjects.h"
#include "NKToolbarsSettings.h"
#include "WinApi.h"
#include "ZSNodeHandle.h"
#include "ZSettings.h"

namespace {

constexpr unsigned kToolbars = 2000;
constexpr unsigned kFirstTitleId = 50001;
constexpr unsigned kProjects = 10;
const ZString kMru(L"USER.SYSTEM.GUI.MRU");
const ZString kLimit(L"USER.SYSTEM.GUI.LAST_PROJECTS_COUNT");

struct TitledName {
    ZCollationText title;
    ZString name;
};

ZString toolbarName(unsigned i) {
    return ZString(L"Toolbar") + ZString(std::to_wstring(i));
}

void putToolbars() {
    ZSNodeHandle(ZString()).clearNode(true);
    ZSNodeHandle node(L"STATION.SYSTEM.Toolbars");
    for (unsigned i = 0; i < kToolbars; ++i) {
        ZString prefix = toolbarName(i) + L".";
        node.addUIntSetting(prefix + L"ToolbarID", DS_UINT, nullptr, ZSettings::noCreation);
        node.setUIntSetting(prefix + L"ToolbarID", kFirstTitleId + i, 0);
    }
}

// The titles in the toolbars' map order, loaded once.
std::vector<TitledName> precomputedTitles(NKToolbarsSettings& settings) {
    std::vector<ZString> names;
    settings.getToolbarNames(names);
    std::sort(names.begin(), names.end());
    std::vector<TitledName> titled;
    for (const ZString& name : names) {
        ZString module;
        unsigned id = 0, largeId = 0;
        settings.get(name, module, id, largeId);
        CString title;
        title.LoadString(id);
        titled.push_back({ZCollationText(title.str()), name});
    }
    return titled;
}

void BM_SortByPrecomputedTitles(benchmark::State& state) {
    putToolbars();
    HINSTANCE titles = LoadLibraryW(L"BenchToolbarRes.dll");
    CDynLinkLibrary chained(titles, titles);
    NKToolbarsSettings settings;
    const std::vector<TitledName> precomputed = precomputedTitles(settings);
    for (auto _ : state) {
        std::vector<TitledName> titled = precomputed;
        std::sort(titled.begin(), titled.end(), [](const TitledName& a, const TitledName& b) {
            return a.title.collate(b.title) < 0;
        });
        std::vector<ZString> names;
        names.reserve(titled.size());
        for (TitledName& entry : titled) names.push_back(std::move(entry.name));
        benchmark::DoNotOptimize(names.data());
    }
}
BENCHMARK(BM_SortByPrecomputedTitles)->Unit(benchmark::kMillisecond);

void BM_GetToolbarNames(benchmark::State& state) {
    putToolbars();
    HINSTANCE titles = LoadLibraryW(L"BenchToolbarRes.dll");
    CDynLinkLibrary chained(titles, titles);
    NKToolbarsSettings settings;
    std::vector<ZString> names;
    for (auto _ : state) {
        settings.getToolbarNames(names);
        benchmark::DoNotOptimize(names.data());
    }
}
BENCHMARK(BM_GetToolbarNames)->Unit(benchmark::kMillisecond);

// One more path than the list holds, so that each is new to the list when its turn comes.
std::vector<ZString> projectPaths() {
    std::vector<ZString> paths;
    for (unsigned i = 0; i <= kProjects; ++i)
        paths.push_back(ZString(L"D:\\Projekte\\Anlage") + ZString(std::to_wstring(i)) +
                        L"\\Anlage.prj");
    return paths;
}

void putFullList(const std::vector<ZString>& paths) {
    ZSNodeHandle(ZString()).clearNode(true);
    ZSettings::addUIntSetting(kLimit, DS_UINT, nullptr, ZSettings::noCreation);
    ZSettings::setUIntSetting(kLimit, kProjects, 0);
    ZSettings::replaceSetting(kMru, DS_STRING, {paths.begin(), paths.begin() + kProjects});
}

void BM_BareStoreWrites(benchmark::State& state) {
    const std::vector<ZString> paths = projectPaths();
    putFullList(paths);
    unsigned next = 0;
    for (auto _ : state) {
        for (unsigned i = 0; i < kProjects; ++i)
            ZSettings::setStringSetting(kMru, paths[(next + i) % paths.size()], i);
        next = (next + 1) % paths.size();
    }
}
BENCHMARK(BM_BareStoreWrites);

void BM_SetProjectOnAFullList(benchmark::State& state) {
    const std::vector<ZString> paths = projectPaths();
    putFullList(paths);
    unsigned next = kProjects;
    for (auto _ : state) {
        benchmark::DoNotOptimize(NKMruProjects::setProject(paths[next]));
        next = (next + 1) % paths.size();
    }
}
BENCHMARK(BM_SetProjectOnAFullList);

}  // namespace

int main(int argc, char** argv) {
    return runWithRatios(argc, argv,
                         {{"BM_GetToolbarNames", "BM_SortByPrecomputedTitles", 1.2},
                          {"BM_SetProjectOnAFullList", "BM_BareStoreWrites", 2.5}});
}
