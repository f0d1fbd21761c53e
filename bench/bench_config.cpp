// Sorting 2,000 toolbar names by their resource titles beside the best plain sort of the same
// titles, converted to UTF-16 beforehand, with ICU's collator of the same locale, the two in turns;
// putting a project at the head of a full recent list beside writing its ten values with bare
// store calls.
#include <unicode/coll.h>
#include <unicode/locid.h>

#include <algorithm>
#include <memory>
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

// The collator ZString::collate uses: the user's locale, the root collation for POSIX.
std::unique_ptr<icu::Collator> titleCollator() {
    icu::Locale locale = icu::Locale::getDefault();
    if (std::string_view(locale.getVariant()) == "POSIX") locale = icu::Locale::getRoot();
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> made(icu::Collator::createInstance(locale, status));
    return U_SUCCESS(status) ? std::move(made) : nullptr;
}

// The toolbars' titles in the toolbars' map order, loaded and converted to UTF-16 once, in one
// buffer, with their names.
class PrecomputedTitles {
  public:
    explicit PrecomputedTitles(NKToolbarsSettings& settings) {
        settings.getToolbarNames(m_names);
        std::sort(m_names.begin(), m_names.end());
        for (const ZString& name : m_names) {
            ZString module;
            unsigned id = 0, largeId = 0;
            settings.get(name, module, id, largeId);
            CString title;
            title.LoadString(id);
            m_starts.push_back(m_units.size());
            for (wchar_t unit : title.str()) m_units.push_back(static_cast<char16_t>(unit));
        }
        m_starts.push_back(m_units.size());
    }

    // The names sorted by their titles, as getToolbarNames gives them: a std::sort of the
    // titles' places, lengths and indices side by side.
    std::vector<ZString> sortedNames(const icu::Collator& collator) const {
        struct Span {
            std::size_t start;
            std::uint32_t length;
            std::uint32_t index;
        };
        std::vector<Span> spans;
        spans.reserve(m_names.size());
        for (std::uint32_t i = 0; i < m_names.size(); ++i)
            spans.push_back(
                {m_starts[i], static_cast<std::uint32_t>(m_starts[i + 1] - m_starts[i]), i});
        const char16_t* units = m_units.data();
        std::sort(spans.begin(), spans.end(), [&](const Span& a, const Span& b) {
            UErrorCode status = U_ZERO_ERROR;
            return collator.compare(units + a.start, static_cast<int32_t>(a.length),
                                    units + b.start, static_cast<int32_t>(b.length),
                                    status) == UCOL_LESS;
        });
        std::vector<ZString> names;
        names.reserve(spans.size());
        for (const Span& span : spans) names.push_back(m_names[span.index]);
        return names;
    }

  private:
    std::vector<ZString> m_names;
    std::u16string m_units;
    std::vector<std::size_t> m_starts;
};

void BM_GetToolbarNames(benchmark::State& state) {
    putToolbars();
    HINSTANCE titles = LoadLibraryW(L"BenchToolbarRes.dll");
    CDynLinkLibrary chained(titles, titles);
    NKToolbarsSettings settings;
    const PrecomputedTitles precomputed(settings);
    const std::unique_ptr<icu::Collator> collator = titleCollator();
    if (!collator) return state.SkipWithError("ICU has no collator");
    std::vector<ZString> names, sorted;
    measureInTurns(
        state,
        [&] {
            settings.getToolbarNames(names);
            benchmark::DoNotOptimize(names.data());
        },
        [&] {
            sorted = precomputed.sortedNames(*collator);
            benchmark::DoNotOptimize(sorted.data());
        });
    if (names != sorted) state.SkipWithError("the two sorts disagree");
}
BENCHMARK(BM_GetToolbarNames)->Unit(benchmark::kMillisecond)->UseManualTime();

// One more path than the list holds, so that each is new to the list when its turn comes.
std::vector<ZString> projectPaths() {
    std::vector<ZString> paths;
    for (unsigned i = 0; i <= kProjects; ++i)
        paths.push_back(ZString(L"D:\\Projekte\\Anlage") + ZString(std::to_wstring(i)) +
                        L"\\Anlage.prj");
    return paths;
}

// The recent list full, and a list of the same values beside it in the same node for the bare
// writes, so that they leave the list that setProject sees as it was.
const ZString kBareList(L"USER.SYSTEM.GUI.MRU_BARE");

void putFullLists(const std::vector<ZString>& paths) {
    ZSNodeHandle(ZString()).clearNode(true);
    ZSettings::addUIntSetting(kLimit, DS_UINT, nullptr, ZSettings::noCreation);
    ZSettings::setUIntSetting(kLimit, kProjects, 0);
    for (const ZString& list : {kMru, kBareList})
        ZSettings::replaceSetting(list, DS_STRING, {paths.begin(), paths.begin() + kProjects});
}

// A project put at the head of the full list, in turns with ten bare writes of such values.
void BM_SetProjectOnAFullList(benchmark::State& state) {
    const std::vector<ZString> paths = projectPaths();
    putFullLists(paths);
    std::size_t next = kProjects, nextBare = 0;
    measureInTurns(
        state,
        [&] {
            benchmark::DoNotOptimize(NKMruProjects::setProject(paths[next]));
            next = (next + 1) % paths.size();
        },
        [&] {
            for (unsigned i = 0; i < kProjects; ++i)
                ZSettings::setStringSetting(kBareList, paths[(nextBare + i) % paths.size()], i);
            nextBare = (nextBare + 1) % paths.size();
        });
}
BENCHMARK(BM_SetProjectOnAFullList)->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
    return runWithRatios(
        argc, argv, {}, {},
        {{"BM_GetToolbarNames/manual_time", "sorting precomputed titles", 1.2},
         {"BM_SetProjectOnAFullList/manual_time", "ten bare writes of its values", 2.5}});
}
