// The reading of compiled help files: each structure against small fixtures of its documented
// layout, sound and damaged, and the sample files that scripts/help.sh compiles.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <stdexcept>

#include "ChmContainer.h"
#include "HelpFile.h"
#include "TempDir.h"

namespace {

const std::string kSamples = NK_SAMPLE_DIR;

std::string dwords(std::initializer_list<std::uint32_t> values) {
    std::string bytes;
    for (std::uint32_t value : values)
        for (int shift = 0; shift < 32; shift += 8)
            bytes += static_cast<char>(value >> shift & 0xff);
    return bytes;
}

std::string record(std::uint16_t code, const std::string& data) {
    std::string bytes;
    for (std::uint16_t value : {code, static_cast<std::uint16_t>(data.size())}) {
        bytes += static_cast<char>(value & 0xff);
        bytes += static_cast<char>(value >> 8);
    }
    return bytes + data;
}

// A window type of the given size whose name, caption and default topic are those offsets.
std::string windowType(std::uint32_t size, std::uint32_t name, std::uint32_t caption,
                       std::uint32_t topic) {
    std::string entry(size, '\0');
    auto put = [&](std::size_t at, std::uint32_t value) { entry.replace(at, 4, dwords({value})); };
    put(0, size);
    put(0x08, name);
    put(0x14, caption);
    put(0x68, topic);
    return entry;
}

const std::string kStrings = std::string("\0main\0EngDesk Help\0/start.htm\0", 30);

template <typename Read>
std::string failure(Read read) {
    try {
        read();
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return "";
}

}  // namespace

TEST(HelpFile, TheSystemEntryGivesItsRecordsAndRefusesOnesPastItsEnd) {
    std::string version = dwords({3});
    std::string sound = version + record(2, std::string("start.htm\0", 10)) + record(3, "Title") +
                        record(5, std::string("main\0", 5)) + record(10, dwords({7}));
    help_file::System system = help_file::readSystem(sound);
    EXPECT_EQ(system.defaultTopic, "start.htm");
    EXPECT_EQ(system.title, "Title");
    EXPECT_EQ(system.defaultWindow, "main");
    const std::string damaged[] = {
        "",
        "\x03\x00",
        version + record(3, "Title").substr(0, 7),
        version + record(2, "x") + "\x02",
    };
    for (const std::string& bytes : damaged)
        EXPECT_NE(failure([&] { help_file::readSystem(bytes); }).find("system entry is damaged"),
                  std::string::npos)
            << bytes.size();
}

TEST(HelpFile, WindowTypesOfEitherSizeAndTheirDamage) {
    for (std::uint32_t size : {0xBCu, 0xC4u}) {
        std::string windows = dwords({1, size}) + windowType(size, 1, 6, 19);
        std::vector<help_file::WindowType> types = help_file::readWindows(windows, kStrings);
        ASSERT_EQ(types.size(), 1u);
        EXPECT_EQ(types[0].name, "main");
        EXPECT_EQ(types[0].caption, "EngDesk Help");
        EXPECT_EQ(types[0].defaultTopic, "/start.htm");
        EXPECT_EQ(types[0].index, "");
    }
    struct Case {
        std::string windows, strings, why;
    };
    const Case cases[] = {
        {dwords({2, 0xC4}) + windowType(0xC4, 1, 6, 19), kStrings, "count is too large"},
        {dwords({0x40000000, 0xC4}) + windowType(0xC4, 1, 6, 19), kStrings, "count is too large"},
        {dwords({1, 0x20}) + std::string(0x20, '\0'), kStrings, "too short"},
        {dwords({1, 0xC4}) + windowType(0xC4, 1, 6, 400), kStrings, "past its end"},
        {dwords({1, 0xC4}) + windowType(0xC4, 1, 6, 19), std::string("\0main\0", 6),
         "past its end"},
        {dwords({1, 0xC4}) + windowType(0xC4, 1, 6, 19), kStrings.substr(0, 25), "has no end"},
        {dwords({1}), kStrings, "past its end"},
    };
    for (const Case& test : cases)
        EXPECT_NE(
            failure([&] { help_file::readWindows(test.windows, test.strings); }).find(test.why),
            std::string::npos)
            << test.why;
}

TEST(HelpFile, TheContextMapGivesTopicsAndRefusesBadLengths) {
    auto map = help_file::readContextMap(dwords({16, 0x2711, 19, 0x2712, 1}), kStrings);
    EXPECT_EQ(map.at(0x2711), "/start.htm");
    EXPECT_EQ(map.at(0x2712), "main");
    const std::string damaged[] = {
        dwords({12, 0x2711, 19, 0x2712}),
        dwords({24, 0x2711, 19}),
        dwords({0xFFFFFFF8, 0x2711, 19}),
        dwords({8, 0x2711, 4000}),
        dwords({}),
    };
    for (const std::string& bytes : damaged)
        EXPECT_FALSE(failure([&] { help_file::readContextMap(bytes, kStrings); }).empty());
}

TEST(HelpFile, TheSiteMapGivesEachKeywordWithItsFirstTopic) {
    const std::string siteMap =
        "<UL><LI><OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"beam &amp; column\">"
        "<param name=\"Local\" value=\"a.htm\"><param name=\"Local\" value=\"b.htm\"></OBJECT>"
        "<li><object type=text/sitemap><PARAM NAME=name VALUE=spans><PARAM NAME=local "
        "VALUE='s.htm'></object>"
        "<LI><OBJECT><param name=\"Name\" value=\"no topic\"></OBJECT>"
        "<LI><OBJECT><param name=\"Name\" value=\"cut short\"><param name=\"Local\" value=\"c";
    std::vector<help_file::Keyword> keywords = help_file::readSiteMap(siteMap);
    ASSERT_EQ(keywords.size(), 2u);
    EXPECT_EQ(keywords[0].name, "beam & column");
    EXPECT_EQ(keywords[0].topic, "a.htm");
    EXPECT_EQ(keywords[1].name, "spans");
    EXPECT_EQ(keywords[1].topic, "s.htm");
}

TEST(HelpFile, NamesResolveInsideTheFileOrAreRefused) {
    struct Case {
        std::string reference, from;
        std::optional<std::string> resolved;
    };
    const Case inside[] = {
        {"a.htm", "/", "/a.htm"},
        {"a.htm", "/topics/x.htm", "/topics/a.htm"},
        {"../style.css", "/topics/x.htm", "/style.css"},
        {"./a.htm#part", "/", "/a.htm"},
        {"/b/c.htm?x=1", "/topics/x.htm", "/b/c.htm"},
        {"#top", "/a.htm", std::nullopt},
        {"http://example.org/a.htm", "/", std::nullopt},
        {"//host/a.htm", "/", std::nullopt},
        {"mk:@MSITStore:Other.chm::/a.htm", "/", std::nullopt},
    };
    for (const Case& test : inside)
        EXPECT_EQ(help_file::resolve(test.reference, test.from), test.resolved) << test.reference;
    const std::string outside[] = {"/../x", "../../etc/passwd",     "a/../../../x",
                                   "..\\x", std::string("a\0b", 3), "a\nb"};
    for (const std::string& reference : outside)
        EXPECT_FALSE(failure([&] { help_file::resolve(reference, "/topics/x.htm"); }).empty())
            << reference;
}

TEST(HelpFile, APageGivesItsTitleAndTheLocalPagesItRefersTo) {
    const std::string page =
        "<html><head><TITLE>\n Span &amp; length </TITLE><link rel=stylesheet href=\"../s.css\">"
        "</head><body><img src='pic.png'><a href=\"#x\">x</a><a href=\"http://x.org/\">x</a>"
        "<a HREF=../../outside.htm>x</a><a href=\"pic.png\">again</a></body></html>";
    EXPECT_EQ(help_file::pageTitle(page), "Span & length");
    EXPECT_EQ(help_file::pageTitle("<html><body>no title</body></html>"), "");
    std::vector<std::string> refused;
    EXPECT_EQ(help_file::pageReferences(page, "/topics/a.htm", refused),
              (std::vector<std::string>{"/s.css", "/topics/pic.png"}));
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_NE(refused[0].find("leads outside"), std::string::npos);
}

TEST(HelpFile, TheSamplesAreReadFromTheirContainers) {
    ChmContainer engDesk(kSamples + "/help/EngDesk.chm");
    EXPECT_TRUE(engDesk.has("/TOPICS/SPANS.HTM"));
    EXPECT_FALSE(engDesk.has("/topics"));
    help_file::System system = help_file::readSystem(engDesk.read("/#SYSTEM"));
    EXPECT_EQ(system.defaultWindow, "main");
    EXPECT_EQ(system.index, "EngDesk.hhk");
    auto windows = help_file::readWindows(engDesk.read("/#WINDOWS"), engDesk.read("/#STRINGS"));
    ASSERT_EQ(windows.size(), 2u);
    EXPECT_EQ(windows[1].caption, "EngDesk Quick Reference");
    EXPECT_EQ(windows[1].contents, "");
    auto map = help_file::readContextMap(engDesk.read("/#IVB"), engDesk.read("/#STRINGS"));
    EXPECT_EQ(map.at(0x2711), "/topics/spans.htm");
    EXPECT_THROW(engDesk.read("/no/such.htm"), std::runtime_error);
    EXPECT_THROW(ChmContainer("x.chm", TempDir::read(kSamples + "/broken/help/EngDeskErrors.chm"))
                     .read("/#SYSTEM"),
                 std::runtime_error);
}

// Whether reading the system entry of the file fails.
bool damagedSystem(const std::string& file) {
    return !failure([&] { help_file::readSystem(ChmContainer(file).read("/#SYSTEM")); }).empty();
}

// scripts/help.sh compiles the checked-in help files from their sources: the same entries with
// the same bytes, apart from the times and the binary index map, which chmcmd writes anew on
// each run; and it damages the broken sample's files the same way.
TEST(HelpFile, TheHelpScriptReproducesTheSampleFiles) {
    if (std::system("command -v chmcmd >/dev/null") != 0) GTEST_SKIP() << "no chmcmd here";
    TempDir out;
    std::string command = "bash " NK_SOURCE_DIR "/scripts/help.sh " + out.file("help") + " " +
                          out.file("broken") + " >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const std::set<std::string> varying = {"/#SYSTEM", "/$WWKeywordLinks/Map"};
    const std::pair<std::string, std::string> files[] = {
        {"/help/EngDesk.chm", "help/EngDesk.chm"},
        {"/help/EngDeskErrors.chm", "help/EngDeskErrors.chm"},
        {"/help/ProjectErrors.chm", "help/ProjectErrors.chm"},
        {"/broken/help/Links.chm", "broken/Links.chm"},
    };
    for (const auto& [name, made] : files) {
        ChmContainer original(kSamples + name), again(out.file(made));
        ASSERT_EQ(again.names(), original.names()) << name;
        for (const std::string& entry : original.names()) {
            if (!varying.count(entry)) {
                EXPECT_EQ(again.read(entry), original.read(entry)) << name << entry;
            }
        }
        help_file::System first = help_file::readSystem(original.read("/#SYSTEM"));
        help_file::System second = help_file::readSystem(again.read("/#SYSTEM"));
        EXPECT_EQ(second.title, first.title);
        EXPECT_EQ(second.defaultTopic, first.defaultTopic);
        EXPECT_EQ(second.defaultWindow, first.defaultWindow);
    }
    for (const std::string name : {"EngDeskErrors.chm", "ProjectErrors.chm"}) {
        EXPECT_TRUE(damagedSystem(kSamples + "/broken/help/" + name)) << name;
        EXPECT_TRUE(damagedSystem(out.file("broken/" + name))) << name;
    }
}
