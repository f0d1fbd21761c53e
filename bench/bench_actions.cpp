// Reading the used actions with their categories and hidden-item rules beside a bare listing and
// reading of the same settings, and deciding on menu items beside the bare look-ups.
#include <list>
#include <memory>

#include "AfActionManager.h"
#include "BenchRatios.h"
#include "NKUsedActions.h"
#include "WinApi.h"
#include "ZSNodeHandle.h"
#include "ZSettings.h"

namespace {

// Times two jobs of NKUsedActions against hand-written loops that do comparable raw work on the
// same data. Each benchmark first calls setUp, which fills the settings store and registers the
// deciders a single time per process, so the benchmarks can run in any order or alone. One pair
// compares reading the three settings nodes, the other compares deciding on 1,000 menu keys. main
// then hands both pairs to runWithRatios, each with its own ratio figure.
constexpr unsigned kUsedActions = 20000;
constexpr unsigned kCategories = 70;
constexpr unsigned kCategorisedActions = 5000;
constexpr unsigned kHiddenItems = 1000;
constexpr unsigned kDeciders = 10;
const ZString kUsedActionNode(L"STATION.NKTools.UsedActions");
const ZString kCategoryNode(L"STATION.NKTools.ActionCategory");
const ZString kHiddenItemNode(L"STATION.SYSTEM.HideMenuItem");

ZString number(unsigned value) {
    ZString text;
    text.set(value);
    return text;
}

ZString actionName(unsigned index) {
    return L"BenchAction" + number(index);
}

ZString itemKey(unsigned index) {
    return L"MenuItem" + number(index);
}

// The modulo spreads the 1,000 hidden items over the ten deciders: item 37 gets Decider7.
ZString deciderName(unsigned index) {
    return L"Decider" + number(index % kDeciders);
}

void addSetting(const ZString& key, const std::vector<ZString>& values) {
    ZSettings::replaceSetting(key, DS_STRING, values);
}

void fillStore() {
    for (unsigned index = 0; index < kUsedActions; ++index) {
        ZString action = actionName(index);
        // Odd actions carry a parameter after the name, so index 9 is stored as "BenchAction9
        // /Mode:2", while the category lists below use the bare name.
        if (index % 2) action += L" /Mode:" + number(index % 7);
        addSetting(kUsedActionNode + L"." + number(30000 + index), {action});
    }
    for (unsigned category = 1; category <= kCategories; ++category) {
        std::vector<ZString> values;
        // Categories count from 1 but actions from 0, and the stride of 70 puts each action in
        // exactly one category. Category 1 takes 0, 70, up to 4970, which is 72 values; from
        // category 31 on there are 71.
        for (unsigned index = category - 1; index < kCategorisedActions; index += kCategories)
            values.push_back(index % 4 ? actionName(index) : actionName(index) + L";1001");
        addSetting(kCategoryNode + L"." + number(category), values);
    }
    for (unsigned index = 0; index < kHiddenItems; ++index)
        addSetting(kHiddenItemNode + L"." + itemKey(index), {deciderName(index)});
}

void addDeciders() {
    for (unsigned index = 0; index < kDeciders; ++index)
        AfActionManager::getInstance()->addAction(std::make_unique<AfAction>(deciderName(index)));
}

// The host's start: the library is loaded and the store filled once.
void setUp() {
    // A function-local static runs its initialiser on the first call only, so later calls neither
    // refill the store nor add the deciders again.
    static const bool done = [] {
        LoadLibraryW(L"NKTools.dll");
        fillStore();
        addDeciders();
        return true;
    }();
    (void)done;
}

// Lists the node's setting names, then fetches every value of each by index, since a category
// setting holds many values. The count returned gives the caller a result to keep alive.
unsigned readNode(const ZString& nodePath) {
    ZSNodeHandle node(nodePath);
    std::list<ZString> names;
    ZSettings::getListOfSettings(names, node, false);
    unsigned read = 0;
    for (const ZString& name : names) {
        unsigned count = node.getCountOfValues(name);
        for (unsigned index = 0; index < count; ++index) {
            ZString value = node.getStringSetting(name, index);
            benchmark::DoNotOptimize(value);
            ++read;
        }
    }
    return read;
}

void BM_ReadSameSettings(benchmark::State& state) {
    setUp();
    for (auto _ : state) {
        unsigned read =
            readNode(kUsedActionNode) + readNode(kCategoryNode) + readNode(kHiddenItemNode);
        benchmark::DoNotOptimize(read);
    }
}
BENCHMARK(BM_ReadSameSettings)->Unit(benchmark::kMillisecond);

void BM_ReadAllUsedActions(benchmark::State& state) {
    setUp();
    // Built outside the timed loop, so every iteration reads into the same object.
    NKUsedActions used;
    for (auto _ : state) {
        bool read = used.readAllUsedActions();
        benchmark::DoNotOptimize(read);
    }
}
BENCHMARK(BM_ReadAllUsedActions)->Unit(benchmark::kMillisecond);

std::vector<ZString> itemKeys() {
    std::vector<ZString> keys;
    for (unsigned index = 0; index < kHiddenItems; ++index) keys.push_back(itemKey(index));
    return keys;
}

void BM_MapLookupAndFindAction(benchmark::State& state) {
    setUp();
    std::map<ZString, ZString> rules;
    for (unsigned index = 0; index < kHiddenItems; ++index)
        rules[itemKey(index)] = deciderName(index);
    const std::vector<ZString> keys = itemKeys();
    AfActionManager* actions = AfActionManager::getInstance();
    for (auto _ : state) {
        for (const ZString& key : keys) {
            // Used without a check against end(): the map and the keys come from the same itemKey
            // range, so each look-up hits.
            auto rule = rules.find(key);
            AfAction* decider = actions->findAction(rule->second, true);
            benchmark::DoNotOptimize(decider);
        }
    }
}
BENCHMARK(BM_MapLookupAndFindAction)->Unit(benchmark::kMicrosecond);

void BM_ShowMenuItem(benchmark::State& state) {
    setUp();
    NKUsedActions used;
    // Loads the rules before timing starts, leaving only the decisions in the loop.
    used.readAllUsedActions();
    const std::vector<ZString> keys = itemKeys();
    for (auto _ : state) {
        for (const ZString& key : keys) {
            bool shown = used.showMenuItem(key);
            benchmark::DoNotOptimize(shown);
        }
    }
}
BENCHMARK(BM_ShowMenuItem)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    // The names must match the registered benchmarks, with the measured one first and its baseline
    // second.
    return runWithRatios(argc, argv,
                         {{"BM_ReadAllUsedActions", "BM_ReadSameSettings", 2.0},
                          {"BM_ShowMenuItem", "BM_MapLookupAndFindAction", 3.0}});
}
