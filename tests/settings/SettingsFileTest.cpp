// Settings files: reading into the store, byte-identical saves, the depth limit and bad files.
#include <signal.h>
#include <sys/resource.h>

#include <filesystem>
#include <functional>
#include <vector>

#include "BadSettingsFiles.h"
#include "SettingsTestSupport.h"
#include "SettingsTree.h"
#include "ZBaseException.h"
#include "ZSettingsDocument.h"
#include "ZSettingsPlaces.h"

using SettingsFile = SettingsTest;

namespace {

const char kSample[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<settings>
  <node name="STATION">
    <node name="SYSTEM">
      <node name="Menus">
        <node name="File">
          <setting name="MenuID" type="DS_UINT">
            <value>128</value>
          </setting>
          <setting name="ModuleName" type="DS_STRING">
            <value>Base</value>
          </setting>
        </node>
      </node>
    </node>
  </node>
</settings>
)";

// The path of a node with depth nodes on it, each named n.
ZString pathOfDepth(std::size_t depth) {
    ZString path = L"n";
    for (std::size_t i = 1; i < depth; ++i) path += L".n";
    return path;
}

// A file whose one setting lies depth nodes deep.
std::string nestedFile(std::size_t depth) {
    std::string text = "<settings>";
    for (std::size_t i = 0; i < depth; ++i) text += "<node name=\"n\">";
    text += "<setting name=\"s\" type=\"DS_STRING\"><value>v</value></setting>";
    for (std::size_t i = 0; i < depth; ++i) text += "</node>";
    return text + "</settings>";
}

}  // namespace

TEST_F(SettingsFile, ReadMergesIntoTheStore) {
    addString(L"STATION.SYSTEM.Menus.File.ModuleName", {L"Old", L"Older"});
    addString(L"STATION.Kept.s", {L"kept"});
    ZSettings::readSettings(ZString::fromUtf8(dir.write("in.xml", kSample)),
                            ZSettings::createMissing, ZString());
    EXPECT_EQ(ZSettings::getUIntSetting(L"STATION.SYSTEM.Menus.File.MenuID", 0), 128u);
    EXPECT_EQ(ZSettings::getCountOfValues(L"STATION.SYSTEM.Menus.File.ModuleName"), 1u);
    EXPECT_EQ(ZSettings::getStringSetting(L"STATION.SYSTEM.Menus.File.ModuleName", 0), L"Base");
    EXPECT_EQ(ZSettings::getStringSetting(L"STATION.Kept.s", 0), L"kept");
}

TEST_F(SettingsFile, ReadIntoATargetNodeAndWithoutCreation) {
    std::string file = dir.write("in.xml", kSample);
    ZSettings::readSettings(ZString::fromUtf8(file), ZSettings::createMissing, L"Copy");
    EXPECT_EQ(ZSettings::getUIntSetting(L"Copy.STATION.SYSTEM.Menus.File.MenuID", 0), 128u);

    addString(L"STATION.SYSTEM.Menus.File.ModuleName", {L"Old"});
    ZSettings::readSettings(ZString::fromUtf8(file), ZSettings::noCreation, ZString());
    EXPECT_EQ(ZSettings::getStringSetting(L"STATION.SYSTEM.Menus.File.ModuleName", 0), L"Base");
    EXPECT_FALSE(ZSettings::existSetting(L"STATION.SYSTEM.Menus.File.MenuID", true));
}

TEST_F(SettingsFile, SaveLoadSaveIsByteIdentical) {
    ZSettings::readSettings(ZString::fromUtf8(dir.write("in.xml", kSample)),
                            ZSettings::createMissing, ZString());
    ZString awkward = L"tab\tline\ncr\r<&>\"'\u00FC\U0001F600  ";
    addString(L"USER.Texts.plain", {awkward.c_str(), L"", L" lead and trail "});
    // Long texts are decoded in slices; these put a slice's end at each byte of a character.
    std::vector<ZString> longTexts;
    for (const wchar_t* lead : {L"", L"x", L"xy"})
        longTexts.push_back(ZString(lead) + ZString(std::wstring(300, L'\u20AC')) +
                            ZString(L"\U0001F600 end"));
    ZSettings::replaceSetting(L"USER.Texts.long", DS_STRING, longTexts);
    ZString controls = L"bell\a";
    controls.push_back(wchar_t(0xD800));  // unpaired surrogate
    addString(L"USER.Texts.raw", {controls.c_str()});
    addString(ZString(L"USER.Odd\u0001name.s"), {L"v"});

    std::string first = snapshot();
    reset();
    ZSettings::readSettings(ZString::fromUtf8(dir.write("again.xml", first)),
                            ZSettings::createMissing, ZString());
    EXPECT_EQ(ZSettings::getStringSetting(L"USER.Texts.plain", 0), awkward);
    EXPECT_EQ(ZSettings::getStringSetting(L"USER.Texts.plain", 2), L" lead and trail ");
    for (unsigned i = 0; i < longTexts.size(); ++i)
        EXPECT_EQ(ZSettings::getStringSetting(L"USER.Texts.long", i), longTexts[i]);
    EXPECT_EQ(ZSettings::getStringSetting(L"USER.Texts.raw", 0), controls);
    EXPECT_EQ(ZSettings::getStringSetting(ZString(L"USER.Odd\u0001name.s"), 0), L"v");
    EXPECT_EQ(snapshot(), first);
}

TEST_F(SettingsFile, AnElementAboveFFFFIsSavedAsItsSurrogatePair) {
    const std::wstring pair = {wchar_t(0xD83D), wchar_t(0xDE00)};
    for (const wchar_t* prefix : {L"plain ", L"bell\a"}) {  // the second is saved as hex
        reset();
        ZString value(prefix), name(L"USER.n");
        value.push_back(wchar_t(0x1F600));
        name.push_back(wchar_t(0x1F600));
        ZSettings::addStringSetting(name, DS_STRING, nullptr, ZSettings::noCreation);
        ZSettings::setStringSetting(name, value, 0);
        std::string file = dir.file("wide.xml");
        ZSettings::writeSettings(ZString::fromUtf8(file), ZString());
        reset();
        ZSettings::readSettings(ZString::fromUtf8(file), ZSettings::createMissing, ZString());
        EXPECT_EQ(ZSettings::getStringSetting(ZString(L"USER.n" + pair), 0),
                  ZString(prefix + pair));
    }
}

TEST_F(SettingsFile, AFileNameThatIsNotUtf8IsUsedByteForByte) {
    const std::string latin1 = dir.file("caf\xE9.xml");
    const ZString name = ZString::fromFileName(latin1);
    addString(L"USER.s", {L"saved"});
    ZSettings::writeSettings(name, ZString());
    EXPECT_TRUE(std::filesystem::exists(latin1)) << "created under the very bytes";
    reset();
    ZSettings::readSettings(name, ZSettings::createMissing, ZString());
    EXPECT_EQ(ZSettings::getStringSetting(L"USER.s", 0), L"saved");

    std::filesystem::remove(latin1);
    try {
        ZSettings::readSettings(name, ZSettings::createMissing, ZString());
        ADD_FAILURE() << "accepted";
    } catch (const ZBaseException& error) {
        EXPECT_NE(std::string(error.what()).find("caf\\xE9.xml: cannot read"), std::string::npos)
            << error.what();
    }
}

TEST_F(SettingsFile, WritesASubtreeInsideItsParents) {
    addString(L"STATION.SYSTEM.Menus.File.ModuleName", {L"Base"});
    addString(L"STATION.Other.s", {L"not written"});
    std::string file = dir.file("menus.xml");
    ZSettings::writeSettings(ZString::fromUtf8(file), L"STATION.SYSTEM.Menus");
    reset();
    ZSettings::readSettings(ZString::fromUtf8(file), ZSettings::createMissing, ZString());
    EXPECT_EQ(ZSettings::getStringSetting(L"STATION.SYSTEM.Menus.File.ModuleName", 0), L"Base");
    EXPECT_FALSE(ZSettings::existSetting(L"STATION.Other.s", true));
}

TEST_F(SettingsFile, FailedSaveLeavesThePreviousFileIntact) {
    std::string file = dir.file("saved.xml");
    addString(L"USER.s", {L"small"});
    ZSettings::writeSettings(ZString::fromUtf8(file), ZString());
    std::string before = TempDir::read(file);

    addString(L"USER.big", {std::wstring(100000, L'x').c_str()});
    struct rlimit old {};
    getrlimit(RLIMIT_FSIZE, &old);
    struct rlimit tiny = old;
    tiny.rlim_cur = 4096;
    sighandler_t previous = signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &tiny);
    EXPECT_THROW(ZSettings::writeSettings(ZString::fromUtf8(file), ZString()), ZBaseException);
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, previous);

    EXPECT_EQ(TempDir::read(file), before);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2)
        << "the temporary file was left behind beside the file and its lock";
}

TEST_F(SettingsFile, BadFilesAreRefusedWholeWithFileLineAndColumn) {
    addString(L"A.s", {L"before"});
    const std::string before = snapshot();
    for (const BadSettingsFile& c : badSettingsFiles()) {
        std::string file = dir.write("bad.xml", c.content);
        try {
            ZSettings::readSettings(ZString::fromUtf8(file), ZSettings::createMissing, ZString());
            ADD_FAILURE() << c.what << ": accepted";
        } catch (const ZBaseException& error) {
            std::string message = error.what();
            EXPECT_EQ(message.rfind(file + c.position, 0), 0u) << c.what << ": " << message;
            EXPECT_NE(message.find(c.message), std::string::npos) << c.what << ": " << message;
        }
        EXPECT_EQ(snapshot(), before) << c.what << " changed the store";
    }
}

TEST_F(SettingsFile, SaveLoadSaveAtExactlyTheDepthLimit) {
    const ZString deepest = pathOfDepth(settings_tree::kMaxDepth);
    addString(deepest + L".s", {L"deep"});
    std::string first = snapshot();
    reset();
    ZSettings::readSettings(ZString::fromUtf8(dir.write("deep.xml", first)),
                            ZSettings::createMissing, ZString());
    EXPECT_EQ(ZSettings::getStringSetting(deepest + L".s", 0), L"deep");
    EXPECT_EQ(snapshot(), first);

    std::string subtree = dir.file("subtree.xml");
    ZSettings::writeSettings(ZString::fromUtf8(subtree), deepest);
    EXPECT_EQ(TempDir::read(subtree), first);

    reset();
    ZSettings::readSettings(ZString::fromUtf8(dir.write("below.xml", nestedFile(200))),
                            ZSettings::createMissing, pathOfDepth(56));
    EXPECT_EQ(ZSettings::getStringSetting(deepest + L".s", 0), L"v");
}

TEST_F(SettingsFile, OneNodeBeyondTheDepthLimitIsRefusedOnEveryPath) {
    const std::size_t beyond = settings_tree::kMaxDepth + 1;
    const std::string tooDeep = dir.write("too-deep.xml", nestedFile(beyond));
    const std::string deepFile = dir.write("deep.xml", nestedFile(200));
    struct Case {
        const char* what;
        std::function<void()> call;
        const char* message;
    };
    const Case cases[] = {
        {"file",
         [&] {
             ZSettings::readSettings(ZString::fromUtf8(tooDeep), ZSettings::createMissing,
                                     ZString());
         },
         "nested deeper than 256"},
        {"merge below a target",
         [&] {
             ZSettings::readSettings(ZString::fromUtf8(deepFile), ZSettings::createMissing,
                                     pathOfDepth(57));
         },
         "deeper than 256"},
        {"setting key",
         [&] {
             ZSettings::addStringSetting(pathOfDepth(beyond) + L".s", DS_STRING, nullptr,
                                         ZSettings::noCreation);
         },
         "nested too deep"},
        {"handle", [&] { ZSNodeHandle{pathOfDepth(beyond)}; }, "nested too deep"},
        {"sub-node of a handle",
         [&] { ZSNodeHandle(pathOfDepth(settings_tree::kMaxDepth)).getSubNode(L"n"); },
         "nested too deep"},
        {"saving a subtree",
         [&] {
             ZSettings::writeSettings(ZString::fromUtf8(dir.file("out.xml")), pathOfDepth(beyond));
         },
         "nested too deep"},
    };
    addString(L"A.s", {L"before"});
    const std::string before = snapshot();
    for (const Case& c : cases) {
        try {
            c.call();
            ADD_FAILURE() << c.what << ": accepted";
        } catch (const ZBaseException& error) {
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos)
                << c.what << ": " << error.what();
        }
        EXPECT_EQ(snapshot(), before) << c.what << " changed the store";
    }
}

TEST_F(SettingsFile, MissingFileIsAClearError) {
    try {
        ZSettings::readSettings(ZString::fromUtf8(dir.file("none.xml")), ZSettings::createMissing,
                                ZString());
        ADD_FAILURE() << "accepted";
    } catch (const ZBaseException& error) {
        EXPECT_NE(std::string(error.what()).find("none.xml: cannot read"), std::string::npos)
            << error.what();
    }
}

// A file is read straight into the parser's buffer; its bytes given as a document must come to
// the same store or the same refusal.
TEST_F(SettingsFile, AFileReadInPlaceGivesWhatItsBytesGiveAsADocument) {
    std::string many = "<settings>\n<node name=\"Big\">\n";
    for (int i = 0; i < 20000; ++i)
        many += "<setting name=\"s" + std::to_string(i) + "\" type=\"DS_STRING\"><value>text " +
                std::to_string(i) + "</value></setting>\n";
    const std::string contents[] = {
        kSample,
        many + "</node></settings>\n",
        many + "<node name=\"A.B\"/>",
        "",
        "<settings>",
        "<settings><node name=\"A\"><setting name=\"s\" type=\"DS_UINT\"><value>x</value>"
        "</setting></node></settings>",
    };
    auto outcome = [this](const std::function<void()>& read) {
        reset();
        try {
            read();
        } catch (const ZBaseException& error) {
            return std::string(error.what());
        }
        return snapshot();
    };
    for (const std::string& content : contents) {
        std::string file = dir.write("file.xml", content);
        ZString name = ZString::fromUtf8(file);
        std::string inPlace =
            outcome([&] { ZSettings::readSettings(name, ZSettings::createMissing, ZString()); });
        std::string asDocument = outcome([&] {
            ZSettings::readSettings(ZSettingsDocument(name, content), ZSettings::createMissing,
                                    ZString());
        });
        EXPECT_EQ(inPlace, asDocument) << content.substr(0, 40);
    }
}

// The fingerprint of a file read in place is that of its bytes: saving it back finds the file
// unchanged and writes the store as it is, a node that the file does not hold included.
TEST_F(SettingsFile, AFileReadInPlaceIsKnownUnchangedWhenSaved) {
    addString(L"Other.s", {L"kept"});
    std::string file = dir.write("file.xml", kSample);
    ZSettings::readSettings(ZString::fromUtf8(file), ZSettings::createMissing, ZString());
    const std::string before = snapshot();
    ZSettings::writeSettings(ZString::fromUtf8(file), ZString());
    EXPECT_EQ(TempDir::read(file), before);
    EXPECT_EQ(snapshot(), before);
}

// A node opened twice keeps its first place, a setting given twice its last; a node or setting
// after a deeper one has ended is on its own path; a name16 name goes by its text.
TEST_F(SettingsFile, ADocumentAskedForPlacesTellsWhereEachNodeAndSettingStarts) {
    const char content[] = R"(<settings>
  <setting name="Top" type="DS_STRING"/>
  <node name="A">
    <node name="B">
      <setting name="s" type="DS_UINT"><value>1</value></setting>
    </node>
    <setting name="t" type="DS_STRING"/>
  </node>
  <node name="A"><setting name16="0041" type="DS_STRING"/></node>
  <node name="C"><setting name="u" type="DS_STRING"/>  <setting name="u" type="DS_STRING"/></node>
</settings>
)";
    struct Case {
        const wchar_t* node;
        const wchar_t* setting;  // null: the node itself
        unsigned long line;
        unsigned long column;
    };
    const Case cases[] = {
        {L"", L"Top", 2, 3}, {L"A", nullptr, 3, 3}, {L"A.B", nullptr, 4, 5}, {L"A.B", L"s", 5, 7},
        {L"A", L"t", 7, 5},  {L"A", L"A", 9, 18},   {L"C", nullptr, 10, 3},  {L"C", L"u", 10, 56},
    };
    ZSettingsDocument document(L"file.xml", content, ZSettingsDocument::withPlaces);
    std::shared_ptr<const ZSettingsPlaces> places = document.places();
    ZSettings::readSettings(std::move(document), ZSettings::createMissing, ZString());
    ASSERT_TRUE(places);
    for (const Case& c : cases) {
        const ZSettingsPlaces::Place* place =
            c.setting ? places->setting(c.node, c.setting) : places->node(c.node);
        std::string what =
            ZString(c.node).toUtf8() + " " + (c.setting ? ZString(c.setting).toUtf8() : "");
        ASSERT_TRUE(place) << what;
        EXPECT_EQ(place->line, c.line) << what;
        EXPECT_EQ(place->column, c.column) << what;
    }
    EXPECT_FALSE(places->node(L"B")) << "a node goes by its full path";
    EXPECT_FALSE(places->setting(L"A", L"s")) << "a setting goes by its own node";
    EXPECT_FALSE(places->node(L"a")) << "names compare as the store compares them";
    EXPECT_FALSE(ZSettingsDocument(L"file.xml", content).places()) << "kept only when asked for";
}

// The values read from a file share their room in chunks: each setting's values stay whole
// whichever of them are changed, deleted or dropped first, and whichever store holds them.
TEST_F(SettingsFile, ValuesReadFromAFileOutliveEachOtherInAnyOrder) {
    constexpr int kSettings = 120;
    auto valueOf = [](int i) { return std::wstring(1 + i * 37 % 300, L'a' + i % 26); };
    auto keyOf = [](const wchar_t* node, int i) {
        return ZString(node) + L".s" + ZString(std::to_wstring(i));
    };
    std::string text = "<settings><node name=\"A\">";
    for (int i = 0; i < kSettings; ++i)
        text += "<setting name=\"s" + std::to_string(i) + "\" type=\"DS_STRING\"><value>" +
                ZString(valueOf(i)).toUtf8() + "</value><value>" + std::to_string(i) +
                "</value></setting>";
    const ZString file = ZString::fromUtf8(dir.write("many.xml", text + "</node></settings>"));
    ZSettings::readSettings(file, ZSettings::createMissing, ZString());
    ZSettings::readSettings(file, ZSettings::createMissing, L"B");
    for (int i = 0; i < kSettings; i += 3) {
        ZSettings::setStringSetting(keyOf(L"A", i), valueOf(i) + L"+", 0);
        ZSettings::deleteSetting(keyOf(L"A", i + 1));
    }
    for (int i = 0; i < kSettings; ++i) {
        ZString key = keyOf(L"A", i);
        EXPECT_EQ(ZSettings::existSetting(key, false), i % 3 != 1) << i;
        if (i % 3 == 1) continue;
        EXPECT_EQ(ZSettings::getStringSetting(key, 0), valueOf(i) + (i % 3 == 0 ? L"+" : L""));
        EXPECT_EQ(ZSettings::getStringSetting(key, 1), ZString(std::to_wstring(i)));
    }
    ZSNodeHandle(L"A").clearNode(true);
    for (int i = 0; i < kSettings; ++i)
        EXPECT_EQ(ZSettings::getStringSetting(keyOf(L"B.A", i), 0), valueOf(i)) << i;
}

// Long names are kept in the room they were read into: their places go by them all the same.
TEST_F(SettingsFile, PlacesGoByLongNamesAsByShortOnes) {
    const std::string node(5000, 'n'), setting(6000, 's');
    const std::string content = "<settings>\n<node name=\"" + node + "\"><setting name=\"" +
                                setting + "\" type=\"DS_STRING\"/></node></settings>";
    ZSettingsDocument document(L"file.xml", content, ZSettingsDocument::withPlaces);
    std::shared_ptr<const ZSettingsPlaces> places = document.places();
    ASSERT_TRUE(places);
    const ZString nodeName = ZString::fromUtf8(node), settingName = ZString::fromUtf8(setting);
    ASSERT_TRUE(places->node(nodeName));
    EXPECT_EQ(places->node(nodeName)->line, 2u);
    ASSERT_TRUE(places->setting(nodeName, settingName));
    EXPECT_EQ(places->setting(nodeName, settingName)->column, 5000u + 15);
    ZSettings::readSettings(std::move(document), ZSettings::createMissing, ZString());
    EXPECT_TRUE(ZSettings::existSetting(nodeName + L"." + settingName, false));
}
