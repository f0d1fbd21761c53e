// Loading settings files of 1,000 to 1,000,000 settings, and files of one 40 MB token, beside a
// bare Expat parse of the same file; the store's memory per setting; the same files read through
// pugixml into the same tree; look-ups by full key beside a plain std::map look-up.
#include <expat.h>
#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <pugixml.hpp>
#include <random>
#include <stdexcept>
#include <utility>

#include "BenchRatios.h"
#include "SettingsBuilder.h"
#include "Utf8.h"
#include "ZSNodeHandle.h"
#include "ZSettings.h"

namespace {

constexpr int kSettingsPerNode = 100;
constexpr std::size_t kTokenBytes = 40u << 20;

// Named after the process, so that runs side by side do not remove each other's files.
std::string tempFile(const std::string& name) {
    std::string file = "nktools-bench-" + std::to_string(getpid()) + "-" + name + ".xml";
    return (std::filesystem::temp_directory_path() / file).string();
}

std::vector<std::string>& madeFiles() {
    static std::vector<std::string> files;
    return files;
}

// Written as the store writes it: names in ascending order, two blanks per level.
std::string writeSettingsFile(int settings) {
    std::string name = tempFile(std::to_string(settings));
    std::ofstream out(name);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<settings>\n  <node name=\"STATION\">\n"
           "    <node name=\"Bench\">\n";
    char line[160];
    for (int node = 0; node < settings / kSettingsPerNode; ++node) {
        std::snprintf(line, sizeof line, "      <node name=\"Node%05d\">\n", node);
        out << line;
        for (int setting = 0; setting < kSettingsPerNode; ++setting) {
            std::snprintf(line, sizeof line,
                          "        <setting name=\"Setting%03d\" type=\"DS_STRING\">\n"
                          "          <value>Value of setting %d in node %d</value>\n"
                          "        </setting>\n",
                          setting, setting, node);
            out << line;
        }
        out << "      </node>\n";
    }
    out << "    </node>\n  </node>\n</settings>\n";
    return name;
}

// One token of kTokenBytes: a comment, or the name of a node.
std::string writeTokenFile(const std::string& kind) {
    std::string name = tempFile(kind);
    std::ofstream out(name);
    std::string token(kTokenBytes, 'x');
    if (kind == "comment")
        out << "<settings><!--" << token << "--></settings>\n";
    else
        out << "<settings><node name=\"" << token << "\"/></settings>\n";
    return name;
}

const std::string& benchFile(const std::string& key) {
    static std::map<std::string, std::string> files;
    auto found = files.find(key);
    if (found != files.end()) return found->second;
    std::string name = std::isdigit(static_cast<unsigned char>(key[0]))
                           ? writeSettingsFile(std::stoi(key))
                           : writeTokenFile(key);
    madeFiles().push_back(name);
    return files[key] = name;
}

const std::string& settingsFile(const benchmark::State& state) {
    return benchFile(std::to_string(state.range(0)));
}

const char* tokenKind(const benchmark::State& state) {
    return state.range(0) == 0 ? "comment" : "attribute";
}

int openToRead(const std::string& file, std::size_t& size) {
    int fd = ::open(file.c_str(), O_RDONLY);
    struct stat info {};
    if (fd < 0 || fstat(fd, &info) != 0) throw std::runtime_error("cannot open " + file);
    size = static_cast<std::size_t>(info.st_size);
    return fd;
}

// The whole file with one read() into buffer, as the store reads it.
void readInto(int fd, void* buffer, std::size_t size) {
    ssize_t got = ::read(fd, buffer, size);
    ::close(fd);
    if (got != static_cast<ssize_t>(size)) throw std::runtime_error("short read");
}

// The whole file read straight into Expat's buffer and parsed in one call, as the store does.
void parseBare(const std::string& file) {
    XML_Parser parser = XML_ParserCreate("UTF-8");
    XML_SetElementHandler(
        parser, [](void*, const XML_Char*, const XML_Char**) {}, [](void*, const XML_Char*) {});
    XML_SetCharacterDataHandler(parser, [](void*, const XML_Char*, int) {});
    std::size_t size = 0;
    int fd = openToRead(file, size);
    void* buffer = XML_GetBuffer(parser, static_cast<int>(size));
    readInto(fd, buffer, size);
    if (XML_ParseBuffer(parser, static_cast<int>(size), XML_TRUE) != XML_STATUS_OK)
        throw std::runtime_error("bare parse failed");
    XML_ParserFree(parser);
}

void clearStore() {
    ZSNodeHandle(ZString()).clearNode(true);
}

void readIntoStore(const std::string& file) {
    ZSettings::readSettings(ZString::fromUtf8(file), ZSettings::createMissing, ZString());
}

// Each iteration finds the heap as BM_ReadSettings finds it: the file's settings just cleared
// from the store, their blocks free for the next allocations.
void BM_ExpatBareParse(benchmark::State& state) {
    const std::string& file = settingsFile(state);
    for (auto _ : state) {
        state.PauseTiming();
        readIntoStore(file);
        clearStore();
        state.ResumeTiming();
        parseBare(file);
    }
}
BENCHMARK(BM_ExpatBareParse)
    ->Unit(benchmark::kMillisecond)
    ->RangeMultiplier(10)
    ->Range(1000, 1000000);

std::size_t allocatedBytes() {
    struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// What the store holds per setting of the file, by the allocator's own count.
double bytesPerSetting(const std::string& file, std::int64_t settings) {
    clearStore();
    std::size_t before = allocatedBytes();
    readIntoStore(file);
    std::size_t after = allocatedBytes();
    clearStore();
    return static_cast<double>(after - before) / static_cast<double>(settings);
}

void BM_ReadSettings(benchmark::State& state) {
    const std::string& file = settingsFile(state);
    for (auto _ : state) {
        state.PauseTiming();
        clearStore();
        state.ResumeTiming();
        readIntoStore(file);
    }
    state.counters["bytes_per_setting"] = bytesPerSetting(file, state.range(0));
}
BENCHMARK(BM_ReadSettings)
    ->Unit(benchmark::kMillisecond)
    ->RangeMultiplier(10)
    ->Range(1000, 1000000);

// The load and the bare parse of the same file in turns, each after the store was cleared, so that
// both find the heap alike and a machine whose speed changes moves both alike.
void BM_ReadSettingsInTurns(benchmark::State& state) {
    const std::string& file = settingsFile(state);
    measureInTurns(
        state, [&] { readIntoStore(file); }, [&] { parseBare(file); }, clearStore);
    clearStore();
}
BENCHMARK(BM_ReadSettingsInTurns)
    ->Unit(benchmark::kMillisecond)
    ->RangeMultiplier(10)
    ->Range(1000, 1000000)
    ->UseManualTime();

void BM_ExpatBareParseToken(benchmark::State& state) {
    state.SetLabel(tokenKind(state));
    const std::string& file = benchFile(tokenKind(state));
    for (auto _ : state) parseBare(file);
}
BENCHMARK(BM_ExpatBareParseToken)->Unit(benchmark::kMillisecond)->DenseRange(0, 1);

void BM_ReadSettingsToken(benchmark::State& state) {
    state.SetLabel(tokenKind(state));
    const std::string& file = benchFile(tokenKind(state));
    for (auto _ : state) {
        state.PauseTiming();
        clearStore();
        state.ResumeTiming();
        readIntoStore(file);
    }
}
BENCHMARK(BM_ReadSettingsToken)->Unit(benchmark::kMillisecond)->DenseRange(0, 1);

// ---- the same files through pugixml: parsed in place into a DOM, then walked into the same
// checks and tree as the store's reader ----

// Read as the Expat baseline reads: one read() of the whole file.
std::string readAll(const std::string& file) {
    std::size_t size = 0;
    int fd = openToRead(file, size);
    std::string text(size, '\0');
    readInto(fd, text.data(), size);
    return text;
}

// The options the reader needs (a doctype to refuse, a value's white space kept), for the bare
// parse too, so that the two differ only by the reader's work.
constexpr unsigned kPugixmlOptions = pugi::parse_default | pugi::parse_doctype |
                                     pugi::parse_ws_pcdata_single | pugi::parse_embed_pcdata;

// pugixml takes bytes as they come; the store refuses invalid UTF-8.
bool validUtf8(const std::string& text) {
    char32_t cp = 0;
    for (std::size_t at = 0; at < text.size();) {
        if (static_cast<unsigned char>(text[at]) < 0x80) {
            ++at;
            continue;
        }
        if (!utf8::decode(text.data(), text.size(), at, cp)) return false;
    }
    return true;
}

void walk(const pugi::xml_node& element, settings_file::TreeBuilder& builder,
          std::vector<const char*>& attributes) {
    attributes.clear();
    for (const pugi::xml_attribute& attribute : element.attributes()) {
        attributes.push_back(attribute.name());
        attributes.push_back(attribute.value());
    }
    attributes.push_back(nullptr);
    builder.start(element.name(), attributes.data());
    if (*element.value()) builder.text(element.value(), std::strlen(element.value()));
    for (const pugi::xml_node& child : element.children()) {
        if (builder.refused()) return;
        if (child.type() == pugi::node_element)
            walk(child, builder, attributes);
        else if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata)
            builder.text(child.value(), std::strlen(child.value()));
    }
    builder.end();
}

settings_tree::Node readWithPugixml(const std::string& file) {
    std::string text = readAll(file);
    if (!validUtf8(text)) throw std::runtime_error("invalid UTF-8");
    pugi::xml_document document;
    if (!document.load_buffer_inplace(text.data(), text.size(), kPugixmlOptions,
                                      pugi::encoding_utf8))
        throw std::runtime_error("not well formed");
    settings_file::TreeBuilder builder;
    std::vector<const char*> attributes;
    for (const pugi::xml_node& child : document.children()) {
        if (child.type() == pugi::node_doctype)
            builder.refuse("document type declarations are not allowed");
        else if (child.type() == pugi::node_element)
            walk(child, builder, attributes);
    }
    settings_tree::Node tree;
    if (builder.refused() || !builder.take(tree)) throw std::runtime_error(builder.refusal());
    return tree;
}

void BM_ReadSettingsPugixml(benchmark::State& state) {
    const std::string& file = settingsFile(state);
    settings_tree::Node tree;
    for (auto _ : state) {
        state.PauseTiming();
        tree = settings_tree::Node();
        state.ResumeTiming();
        tree = readWithPugixml(file);
    }
}
BENCHMARK(BM_ReadSettingsPugixml)->Unit(benchmark::kMillisecond)->Arg(100000);

void BM_PugixmlBareParse(benchmark::State& state) {
    const std::string& file = settingsFile(state);
    for (auto _ : state) {
        std::string text = readAll(file);
        pugi::xml_document document;
        document.load_buffer_inplace(text.data(), text.size(), kPugixmlOptions,
                                     pugi::encoding_utf8);
        benchmark::DoNotOptimize(document.first_child());
    }
}
BENCHMARK(BM_PugixmlBareParse)->Unit(benchmark::kMillisecond)->Arg(100000);

// ---- look-ups by full key, of settings whose nodes lie at a depth of 1 to 64 ----

constexpr int kLookupSettings = 100000;

// The path of the node that holds a setting: depth - 1 nodes above the one that varies.
std::wstring lookupNodePath(int depth, int node) {
    std::wstring path;
    wchar_t element[16];
    for (int level = 1; level < depth; ++level) {
        std::swprintf(element, 16, L"Level%02d.", level);
        path += element;
    }
    std::swprintf(element, 16, L"Node%05d", node);
    return path + element;
}

std::vector<std::wstring> shuffledKeys(int depth) {
    std::vector<std::wstring> keys;
    wchar_t name[16];
    for (int node = 0; node < kLookupSettings / kSettingsPerNode; ++node) {
        std::wstring path = lookupNodePath(depth, node);
        for (int setting = 0; setting < kSettingsPerNode; ++setting) {
            std::swprintf(name, 16, L".Setting%03d", setting);
            keys.push_back(path + name);
        }
    }
    std::shuffle(keys.begin(), keys.end(), std::mt19937(42));
    return keys;
}

// The settings of shuffledKeys(depth) as a file, nested as the store writes it.
std::string writeLookupFile(int depth) {
    std::string name = tempFile("lookup-" + std::to_string(depth));
    std::ofstream out(name);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<settings>\n";
    for (int level = 1; level < depth; ++level)
        out << "<node name=\"Level" << (level < 10 ? "0" : "") << level << "\">\n";
    char line[160];
    for (int node = 0; node < kLookupSettings / kSettingsPerNode; ++node) {
        std::snprintf(line, sizeof line, "<node name=\"Node%05d\">\n", node);
        out << line;
        for (int setting = 0; setting < kSettingsPerNode; ++setting) {
            std::snprintf(line, sizeof line,
                          "<setting name=\"Setting%03d\" type=\"DS_STRING\"><value>Value of a "
                          "setting in a node</value></setting>\n",
                          setting);
            out << line;
        }
        out << "</node>\n";
    }
    for (int level = 1; level < depth; ++level) out << "</node>\n";
    out << "</settings>\n";
    return name;
}

const std::string& lookupFile(int depth) {
    static std::map<int, std::string> files;
    auto found = files.find(depth);
    if (found != files.end()) return found->second;
    madeFiles().push_back(writeLookupFile(depth));
    return files[depth] = madeFiles().back();
}

void BM_MapLookup(benchmark::State& state) {
    std::vector<std::wstring> keys = shuffledKeys(static_cast<int>(state.range(0)));
    std::map<std::wstring, std::wstring> map;
    for (const std::wstring& key : keys) map[key] = L"Value of a setting in a node";
    std::size_t next = 0;
    for (auto _ : state) {
        std::wstring value = map.find(keys[next])->second;
        benchmark::DoNotOptimize(value);
        next = next + 1 == keys.size() ? 0 : next + 1;
    }
}
BENCHMARK(BM_MapLookup)->Arg(1)->Arg(4)->Arg(16)->Arg(64);

void BM_StoreLookup(benchmark::State& state) {
    int depth = static_cast<int>(state.range(0));
    clearStore();
    readIntoStore(lookupFile(depth));
    std::vector<ZString> keys;
    for (const std::wstring& key : shuffledKeys(depth)) keys.emplace_back(key);
    std::size_t next = 0;
    for (auto _ : state) {
        ZString value = ZSettings::getStringSetting(keys[next], 0);
        benchmark::DoNotOptimize(value);
        next = next + 1 == keys.size() ? 0 : next + 1;
    }
    if (ZSettings::getStringSetting(keys[0], 0).isEmpty()) state.SkipWithError("key not found");
    clearStore();
}
BENCHMARK(BM_StoreLookup)->Arg(1)->Arg(4)->Arg(16)->Arg(64);

// The same settings read by name through a handle of their node, as the library reads them.
void BM_HandleLookup(benchmark::State& state) {
    int depth = static_cast<int>(state.range(0));
    clearStore();
    readIntoStore(lookupFile(depth));
    std::vector<std::pair<ZSNodeHandle, ZString>> reads;
    for (const std::wstring& key : shuffledKeys(depth)) {
        std::size_t dot = key.rfind(L'.');
        reads.emplace_back(ZSNodeHandle(key.substr(0, dot)), key.substr(dot + 1));
    }
    std::size_t next = 0;
    for (auto _ : state) {
        ZString value = reads[next].first.getStringSetting(reads[next].second, 0);
        benchmark::DoNotOptimize(value);
        next = next + 1 == reads.size() ? 0 : next + 1;
    }
    if (reads[0].first.getStringSetting(reads[0].second, 0).isEmpty())
        state.SkipWithError("setting not found");
    clearStore();
}
BENCHMARK(BM_HandleLookup)->Arg(1)->Arg(4)->Arg(16)->Arg(64);

std::vector<RatioReporter::Pair> ratios() {
    std::vector<RatioReporter::Pair> pairs;
    // Linear: the time per setting of the largest file beside that of the smallest.
    pairs.push_back({"BM_ReadSettings/1000000", "BM_ReadSettings/1000", 1.5, 1000});
    for (const char* token : {"0", "1"})
        pairs.push_back({std::string("BM_ReadSettingsToken/") + token,
                         std::string("BM_ExpatBareParseToken/") + token, 1.5});
    // The parser decision: pugixml would have to load faster than the store does with Expat.
    pairs.push_back({"BM_PugixmlBareParse/100000", "BM_ExpatBareParse/100000", 1.0});
    pairs.push_back({"BM_ReadSettingsPugixml/100000", "BM_ReadSettings/100000", 1.0});
    for (const char* depth : {"1", "4", "16", "64"}) {
        pairs.push_back(
            {std::string("BM_StoreLookup/") + depth, std::string("BM_MapLookup/") + depth, 3.0});
        pairs.push_back(
            {std::string("BM_HandleLookup/") + depth, std::string("BM_MapLookup/") + depth, 3.0});
    }
    return pairs;
}

std::vector<RatioReporter::InTurns> inTurns() {
    std::vector<RatioReporter::InTurns> lines;
    for (const char* size : {"1000", "10000", "100000", "1000000"})
        lines.push_back({std::string("BM_ReadSettingsInTurns/") + size + "/manual_time",
                         "a bare Expat parse", 1.0});
    return lines;
}

}  // namespace

int main(int argc, char** argv) {
    int result = runWithRatios(argc, argv, ratios(),
                               {{"BM_ReadSettings/100000", "bytes_per_setting", 180},
                                {"BM_ReadSettings/1000000", "bytes_per_setting", 180}},
                               inTurns());
    for (const std::string& file : madeFiles()) std::filesystem::remove(file);
    return result;
}
