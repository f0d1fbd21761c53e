// Loading a settings file of 100,000 settings beside a bare Expat parse of the same file, and
// look-ups by full key beside a plain std::map look-up.
#include <expat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>

#include "BenchRatios.h"
#include "ZSNodeHandle.h"
#include "ZSettings.h"

namespace {

constexpr int kNodes = 1000;
constexpr int kSettingsPerNode = 100;

std::wstring keyOf(int node, int setting) {
    return L"STATION.Bench.Node" + std::to_wstring(node) + L".Setting" + std::to_wstring(setting);
}

const std::string& benchFile() {
    static const std::string file = [] {
        std::string name = (std::filesystem::temp_directory_path() / "nktools-bench.xml").string();
        std::ofstream out(name);
        out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<settings>\n  <node name=\"STATION\">\n"
               "    <node name=\"Bench\">\n";
        for (int node = 0; node < kNodes; ++node) {
            out << "      <node name=\"Node" << node << "\">\n";
            for (int setting = 0; setting < kSettingsPerNode; ++setting)
                out << "        <setting name=\"Setting" << setting
                    << "\" type=\"DS_STRING\">\n          <value>Value of setting " << setting
                    << " in node " << node << "</value>\n        </setting>\n";
            out << "      </node>\n";
        }
        out << "    </node>\n  </node>\n</settings>\n";
        return name;
    }();
    return file;
}

void parseBare(const std::string& file) {
    XML_Parser parser = XML_ParserCreate("UTF-8");
    XML_SetElementHandler(
        parser, [](void*, const XML_Char*, const XML_Char**) {}, [](void*, const XML_Char*) {});
    XML_SetCharacterDataHandler(parser, [](void*, const XML_Char*, int) {});
    FILE* in = std::fopen(file.c_str(), "rb");
    char buffer[1 << 16];
    std::size_t got;
    do {
        got = std::fread(buffer, 1, sizeof buffer, in);
        XML_Parse(parser, buffer, static_cast<int>(got), got < sizeof buffer);
    } while (got == sizeof buffer);
    std::fclose(in);
    XML_ParserFree(parser);
}

void BM_ExpatBareParse(benchmark::State& state) {
    const std::string& file = benchFile();
    for (auto _ : state) parseBare(file);
}
BENCHMARK(BM_ExpatBareParse)->Unit(benchmark::kMillisecond);

void BM_ReadSettings(benchmark::State& state) {
    const ZString file = ZString::fromUtf8(benchFile());
    for (auto _ : state) {
        state.PauseTiming();
        ZSNodeHandle(ZString()).clearNode(true);
        state.ResumeTiming();
        ZSettings::readSettings(file, ZSettings::createMissing, ZString());
    }
}
BENCHMARK(BM_ReadSettings)->Unit(benchmark::kMillisecond);

std::vector<std::wstring> shuffledKeys() {
    std::vector<std::wstring> keys;
    for (int node = 0; node < kNodes; ++node)
        for (int setting = 0; setting < kSettingsPerNode; ++setting)
            keys.push_back(keyOf(node, setting));
    std::shuffle(keys.begin(), keys.end(), std::mt19937(42));
    return keys;
}

void BM_MapLookup(benchmark::State& state) {
    std::vector<std::wstring> keys = shuffledKeys();
    std::map<std::wstring, std::wstring> map;
    for (const std::wstring& key : keys) map[key] = L"Value of a setting in a node";
    std::size_t next = 0;
    for (auto _ : state) {
        std::wstring value = map.find(keys[next])->second;
        benchmark::DoNotOptimize(value);
        next = next + 1 == keys.size() ? 0 : next + 1;
    }
}
BENCHMARK(BM_MapLookup)->Iterations(1000000);

void BM_StoreLookup(benchmark::State& state) {
    ZSNodeHandle(ZString()).clearNode(true);
    ZSettings::readSettings(ZString::fromUtf8(benchFile()), ZSettings::createMissing, ZString());
    std::vector<ZString> keys;
    for (const std::wstring& key : shuffledKeys()) keys.emplace_back(key);
    std::size_t next = 0;
    for (auto _ : state) {
        ZString value = ZSettings::getStringSetting(keys[next], 0);
        benchmark::DoNotOptimize(value);
        next = next + 1 == keys.size() ? 0 : next + 1;
    }
}
BENCHMARK(BM_StoreLookup)->Iterations(1000000);

}  // namespace

int main(int argc, char** argv) {
    int result = runWithRatios(
        argc, argv,
        {{"BM_ReadSettings", "BM_ExpatBareParse", 2.0},
         {"BM_StoreLookup/iterations:1000000", "BM_MapLookup/iterations:1000000", 3.0}});
    std::filesystem::remove(benchFile());
    return result;
}
