// The settings store through keys and node handles: values, listings, deletions and misuse.
#include <algorithm>
#include <functional>
#include <list>
#include <vector>

#include "SettingsTestSupport.h"
#include "ZBaseException.h"

using Names = std::list<ZString>;

namespace {

Names settingsOf(const ZString& path) {
    Names names;
    ZSettings::getListOfSettings(names, ZSNodeHandle(path), false);
    return names;
}

Names nodesOf(const ZString& path) {
    Names names;
    ZSettings::getListOfNodes(names, ZSNodeHandle(path), false);
    return names;
}

}  // namespace

using SettingsStore = SettingsTest;

TEST_F(SettingsStore, ValuesRoundTripByKeyAndHandle) {
    addString(L"STATION.SYSTEM.GUI.MRU", {L"first", L"second"});
    ZSettings::addUIntSetting(L"USER.COUNT", DS_UINT, nullptr, ZSettings::noCreation);
    ZSettings::setUIntSetting(L"USER.COUNT", 4294967295u, 0);

    EXPECT_EQ(ZSettings::getCountOfValues(L"STATION.SYSTEM.GUI.MRU"), 2u);
    EXPECT_EQ(ZSettings::getStringSetting(L"STATION.SYSTEM.GUI.MRU", 1), L"second");
    EXPECT_EQ(ZSettings::getUIntSetting(L"USER.COUNT", 0), 4294967295u);
    ZSNodeHandle gui(L"STATION.SYSTEM.GUI");
    EXPECT_TRUE(gui.existSetting(L"MRU", false));
    EXPECT_EQ(gui.getStringSetting(L"MRU", 0), L"first");

    ZSettings::setStringSetting(L"STATION.SYSTEM.GUI.MRU", L"replaced", 0);
    EXPECT_EQ(gui.getStringSetting(L"MRU", 0), L"replaced");
    EXPECT_EQ(gui.getCountOfValues(L"MRU"), 2u);
}

TEST_F(SettingsStore, ReplacingAValueKeepsItsNeighbours) {
    // Longer than 16 bits of length.
    const std::wstring longValue(70000, L'x');
    addString(L"N.s", {L"first", longValue.c_str(), L"third"});
    EXPECT_EQ(ZSettings::getStringSetting(L"N.s", 1), longValue);
    ZSettings::setStringSetting(L"N.s", L"2", 1);
    ZSettings::setStringSetting(L"N.s", longValue.c_str(), 0);
    EXPECT_EQ(ZSettings::getCountOfValues(L"N.s"), 3u);
    EXPECT_EQ(ZSettings::getStringSetting(L"N.s", 0), longValue);
    EXPECT_EQ(ZSettings::getStringSetting(L"N.s", 1), L"2");
    EXPECT_EQ(ZSettings::getStringSetting(L"N.s", 2), L"third");
}

TEST_F(SettingsStore, MissingSettingsReadAsEmptyWithoutThrowing) {
    addString(L"A.B.present", {L"x"});
    EXPECT_FALSE(ZSettings::existSetting(L"A.B.absent", true));
    EXPECT_TRUE(ZSettings::getStringSetting(L"No.Such.Key", 0).isEmpty());
    EXPECT_EQ(ZSettings::getUIntSetting(L"No.Such.Key", 0), 0u);
    EXPECT_EQ(ZSettings::getCountOfValues(L"No.Such.Key"), 0u);
    EXPECT_TRUE(ZSettings::getStringSetting(L"A.B.present", 1).isEmpty());
    EXPECT_FALSE(ZSettings::deleteSetting(L"No.Such.Key"));
    EXPECT_TRUE(settingsOf(L"No.Such").empty());
}

TEST_F(SettingsStore, ReadingAcrossTypes) {
    ZSettings::addUIntSetting(L"N.number", DS_UINT, nullptr, ZSettings::noCreation);
    ZSettings::setUIntSetting(L"N.number", 42, 0);
    addString(L"N.text", {L"17", L"seventeen"});
    EXPECT_EQ(ZSettings::getStringSetting(L"N.number", 0), L"42");
    EXPECT_EQ(ZSettings::getSettingType(L"N.number"), DS_UINT);
    EXPECT_EQ(ZSettings::getSettingType(L"N.text"), DS_STRING);
    EXPECT_TRUE(ZSettings::getSettingType(L"N.absent").isEmpty());
    EXPECT_EQ(ZSettings::getUIntSetting(L"N.text", 0), 17u);
    EXPECT_EQ(ZSettings::getUIntSetting(L"N.text", 1), 0u);
    ZSettings::setUIntSetting(L"N.text", 5, 2);
    EXPECT_EQ(ZSettings::getStringSetting(L"N.text", 2), L"5");
    ZSettings::setStringSetting(L"N.number", L"43", 0);
    EXPECT_EQ(ZSettings::getUIntSetting(L"N.number", 0), 43u);
}

TEST_F(SettingsStore, AddKeepsExistingValues) {
    addString(L"A.s", {L"kept"});
    EXPECT_FALSE(ZSettings::addStringSetting(L"A.s", DS_STRING, nullptr, ZSettings::noCreation));
    EXPECT_EQ(ZSettings::getStringSetting(L"A.s", 0), L"kept");
}

TEST_F(SettingsStore, DottedNamesCreateSubNodes) {
    ZSNodeHandle menus(L"STATION.SYSTEM.Menus");
    menus.addUIntSetting(L"File.MenuID", DS_UINT, nullptr, ZSettings::noCreation);
    menus.setUIntSetting(L"File.MenuID", 128, 0);
    menus.addStringSetting(L"File.ModuleName", DS_STRING, nullptr, ZSettings::noCreation);
    menus.setStringSetting(L"File.ModuleName", L"Base", 0);

    EXPECT_EQ(nodesOf(L"STATION.SYSTEM.Menus"), Names{L"File"});
    ZSNodeHandle file = menus.getSubNode(L"File");
    EXPECT_EQ(file.getPath(), L"STATION.SYSTEM.Menus.File");
    EXPECT_EQ(file.getUIntSetting(L"MenuID", 0), 128u);
    EXPECT_EQ(settingsOf(L"STATION.SYSTEM.Menus.File"), (Names{L"MenuID", L"ModuleName"}));
}

// A read's answer, or the message it throws.
template <typename Read>
std::string outcomeOf(Read read) {
    try {
        return testing::PrintToString(read());
    } catch (const ZBaseException& error) {
        return std::string("throws ") + error.what();
    }
}

TEST_F(SettingsStore, HandleReadsAnswerAsTheirFullKeys) {
    addString(L"N.s", {L"1", L"2"});
    addString(L"r", {L"root"});
    ZSettings::addUIntSetting(L"N.M.u", DS_UINT, nullptr, ZSettings::noCreation);
    ZSettings::setUIntSetting(L"N.M.u", 5, 0);
    EXPECT_EQ(ZSNodeHandle(L"N").getUIntSetting(L"M.u", 0), 5u);
    for (const wchar_t* path : {L"", L"N"}) {
        const ZSNodeHandle handle(path);
        for (const wchar_t* name : {L"s", L"r", L"M.u", L"none", L"", L"s.", L".s", L"M..u"}) {
            const ZString key = *path ? ZString(path) + L"." + name : ZString(name);
            SCOPED_TRACE(testing::PrintToString(key));
            EXPECT_EQ(outcomeOf([&] { return handle.existSetting(name, true); }),
                      outcomeOf([&] { return ZSettings::existSetting(key, true); }));
            EXPECT_EQ(outcomeOf([&] { return handle.getCountOfValues(name); }),
                      outcomeOf([&] { return ZSettings::getCountOfValues(key); }));
            EXPECT_EQ(outcomeOf([&] { return handle.getStringSetting(name, 1); }),
                      outcomeOf([&] { return ZSettings::getStringSetting(key, 1); }));
            EXPECT_EQ(outcomeOf([&] { return handle.getUIntSetting(name, 0); }),
                      outcomeOf([&] { return ZSettings::getUIntSetting(key, 0); }));
        }
    }
}

TEST_F(SettingsStore, ListingFillsAnEmptiedList) {
    addString(L"N.b", {});
    addString(L"N.a", {});
    addString(L"N.Sub.c", {});
    Names names{L"stale"};
    EXPECT_TRUE(ZSettings::getListOfSettings(names, ZSNodeHandle(L"N"), false));
    EXPECT_EQ(names, (Names{L"a", L"b"}));
    EXPECT_TRUE(ZSettings::getListOfNodes(names, ZSNodeHandle(L"N"), false));
    EXPECT_EQ(names, Names{L"Sub"});
    EXPECT_FALSE(ZSettings::getListOfNodes(names, ZSNodeHandle(L"Nowhere"), false));
    EXPECT_TRUE(names.empty());
}

TEST_F(SettingsStore, ClearNode) {
    addString(L"N.s", {L"1"});
    addString(L"N.Sub.t", {L"2"});
    addString(L"Other.u", {L"3"});
    ZSNodeHandle(L"N").clearNode(false);
    EXPECT_TRUE(settingsOf(L"N").empty());
    EXPECT_TRUE(ZSettings::existSetting(L"N.Sub.t", true));
    ZSNodeHandle(L"N").clearNode(true);
    EXPECT_TRUE(nodesOf(L"N").empty());
    EXPECT_EQ(ZSettings::getStringSetting(L"Other.u", 0), L"3");
    ZSNodeHandle(L"Never.There").clearNode(true);
}

TEST_F(SettingsStore, DeleteSettingRemovesAllValues) {
    addString(L"USER.MRU", {L"a", L"b"});
    EXPECT_TRUE(ZSettings::deleteSetting(L"USER.MRU"));
    EXPECT_FALSE(ZSettings::existSetting(L"USER.MRU", true));
    addString(L"USER.MRU", {L"c"});
    EXPECT_EQ(ZSettings::getCountOfValues(L"USER.MRU"), 1u);
}

TEST_F(SettingsStore, ReplaceSettingMakesItAnewOrLeavesItAlone) {
    addString(L"USER.MRU", {L"a", L"b", L"c"});
    ZSettings::replaceSetting(L"USER.MRU", DS_STRING, {L"x"});
    EXPECT_EQ(ZSettings::getCountOfValues(L"USER.MRU"), 1u);
    EXPECT_EQ(ZSettings::getStringSetting(L"USER.MRU", 0), L"x");

    ZSettings::addUIntSetting(L"USER.N", DS_UINT, nullptr, ZSettings::noCreation);
    ZSettings::setUIntSetting(L"USER.N", 7, 0);
    EXPECT_THROW(ZSettings::replaceSetting(L"USER.N", DS_UINT, {L"1", L"two"}), ZBaseException);
    EXPECT_THROW(ZSettings::replaceSetting(L"USER.N", L"DS_REAL", {L"1"}), ZBaseException);
    EXPECT_EQ(ZSettings::getCountOfValues(L"USER.N"), 1u);
    EXPECT_EQ(ZSettings::getUIntSetting(L"USER.N", 0), 7u);

    // A number setting made anew as text takes any text, as one deleted and added again would.
    ZSettings::replaceSetting(L"USER.N", DS_STRING, {L"two"});
    ZSettings::setStringSetting(L"USER.N", L"three", 1);
    EXPECT_EQ(ZSettings::getStringSetting(L"USER.N", 1), L"three");

    ZSettings::replaceSetting(L"USER.Made.Here", DS_UINT, {L"5"});
    EXPECT_EQ(ZSettings::getUIntSetting(L"USER.Made.Here", 0), 5u);
    EXPECT_THROW(ZSettings::setStringSetting(L"USER.Made.Here", L"five", 0), ZBaseException);
    EXPECT_THROW(ZSettings::replaceSetting(L"USER.Bad.", DS_STRING, {L"1"}), ZBaseException);
    EXPECT_EQ(nodesOf(L"USER"), Names{L"Made"});
}

TEST_F(SettingsStore, ManyValuesReadInAnyOrderAfterAnyChange) {
    std::vector<ZString> values;
    for (int i = 0; i < 300; ++i)
        values.push_back(ZString(std::wstring(i % 7, L'x')) + ZString(std::to_wstring(i)));
    ZSettings::replaceSetting(L"USER.Many", DS_STRING, values);
    auto expectValues = [&](const char* after) {
        ASSERT_EQ(ZSettings::getCountOfValues(L"USER.Many"), values.size()) << after;
        EXPECT_EQ(ZSettings::getStringSetting(L"USER.Many", unsigned(values.size() - 1)),
                  values.back())
            << after;
        for (std::size_t i = 0; i < values.size(); ++i)
            EXPECT_EQ(ZSettings::getStringSetting(L"USER.Many", unsigned(i)), values[i])
                << after << " " << i;
        for (std::size_t i = values.size(); i-- > 0;)
            EXPECT_EQ(ZSettings::getStringSetting(L"USER.Many", unsigned(i)), values[i])
                << after << " " << i;
    };
    expectValues("filling");
    ZSettings::getStringSetting(L"USER.Many", 200);
    values[100] = L"a longer value in the middle";
    ZSettings::setStringSetting(L"USER.Many", values[100], 100);
    expectValues("a value replaced before the last one read");
    ZSettings::getStringSetting(L"USER.Many", 50);
    values[150] = L"";
    ZSettings::setStringSetting(L"USER.Many", values[150], 150);
    expectValues("a value replaced after the last one read");
    values.push_back(L"appended");
    ZSettings::setStringSetting(L"USER.Many", values.back(), unsigned(values.size() - 1));
    expectValues("appending");
}

// Short names are kept in place and long ones apart: names on either side of that room (ten units),
// longer than the reader's first room for a name (64 units), on either side of the length from
// which the reader keeps the room a name was read into, of ASCII, of other characters and with a
// surrogate pair across it, are found, listed in code-unit order, saved and read back alike.
TEST_F(SettingsStore, NamesOnEitherSideOfTheirInlineRoomAreKeptWhole) {
    std::vector<ZString> names;
    for (std::size_t length : {1u, 9u, 10u, 11u, 12u, 40u, 100u, 4095u, 4096u, 5000u}) {
        names.push_back(ZString(std::wstring(length, L'n')));
        names.push_back(ZString(std::wstring(length - 1, L'n') + L"\u00E9"));
    }
    names.push_back(ZString(std::wstring(9, L'p') + L"\U0001F600"));
    names.push_back(ZString(std::wstring(8, L'p') + L"\U0001F600"));
    for (const ZString& name : names)
        addString(L"USER." + name + L"." + name, {name.c_str(), (name + L"!").c_str()});
    std::vector<ZString> sorted = names;
    std::sort(sorted.begin(), sorted.end());
    auto expectAll = [&](const char* when) {
        EXPECT_EQ(nodesOf(L"USER"), Names(sorted.begin(), sorted.end())) << when;
        for (const ZString& name : names) {
            ZString key = L"USER." + name + L"." + name;
            EXPECT_EQ(settingsOf(L"USER." + name), Names{name}) << when;
            EXPECT_EQ(ZSettings::getStringSetting(key, 0), name) << when;
            EXPECT_EQ(ZSettings::getStringSetting(key, 1), name + L"!") << when;
        }
    };
    expectAll("stored");
    const std::string file = dir.file("names.xml");
    ZSettings::writeSettings(ZString::fromUtf8(file), L"USER");
    reset();
    ZSettings::readSettings(ZString::fromUtf8(file), ZSettings::createMissing, ZString());
    expectAll("read back");
    for (const ZString& name : names)
        EXPECT_TRUE(ZSettings::deleteSetting(L"USER." + name + L"." + name));
    for (const ZString& name : names) EXPECT_TRUE(settingsOf(L"USER." + name).empty());
}

// Names are compared four code units at a time: each pair here differs in one unit, at each place
// of such a word and of the last four, where comparing bytes would order the pair the other way.
TEST_F(SettingsStore, NamesAreListedInCodeUnitOrderWhereverTheyDiffer) {
    for (std::size_t length : {1u, 4u, 6u, 9u}) {
        for (std::size_t at = 0; at < length; ++at) {
            reset();
            std::wstring low(length, L'n'), high = low;
            low[at] = L'\u00FF';
            high[at] = L'\u0100';
            addString(L"USER." + high, {L"1"});
            addString(L"USER." + low, {L"1"});
            EXPECT_EQ(settingsOf(L"USER"), (Names{low, high})) << length << " " << at;
        }
    }
}

TEST_F(SettingsStore, MisuseThrowsWithAClearMessage) {
    addString(L"N.s", {L"1"});
    ZSettings::addUIntSetting(L"N.u", DS_UINT, nullptr, ZSettings::noCreation);
    struct Case {
        const char* what;
        std::function<void()> call;
        const char* message;
    };
    const Case cases[] = {
        {"index beyond count", [] { ZSettings::setStringSetting(L"N.s", L"x", 2); }, "beyond"},
        {"missing setting", [] { ZSettings::setStringSetting(L"N.none", L"x", 0); },
         "does not exist"},
        {"text into a number", [] { ZSettings::setStringSetting(L"N.u", L"ten", 0); },
         "not an unsigned"},
        {"empty path element", [] { ZSettings::getStringSetting(L"N..s", 0); },
         "empty path element"},
        {"empty name", [] { ZSettings::existSetting(L"N.", true); }, "empty setting name"},
        {"unknown type",
         [] { ZSettings::addStringSetting(L"N.t", L"DS_FLOAT", nullptr, ZSettings::noCreation); },
         "unknown data type"},
    };
    for (const Case& c : cases) {
        try {
            c.call();
            ADD_FAILURE() << c.what << ": no exception";
        } catch (const ZBaseException& error) {
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos)
                << c.what << ": " << error.what();
        }
    }
    EXPECT_EQ(ZSettings::getStringSetting(L"N.s", 0), L"1");
}

TEST_F(SettingsStore, FaultHookFailsTheNthOperationOnce) {
    addString(L"N.s", {L"1"});
    ZSettingsFaultHook::reset();
    ZSettingsFaultHook::failAt(2);
    EXPECT_NO_THROW(ZSettings::getStringSetting(L"N.s", 0));
    EXPECT_THROW(ZSettings::getStringSetting(L"N.s", 0), ZBaseException);
    EXPECT_NO_THROW(ZSettings::getStringSetting(L"N.s", 0));
    EXPECT_EQ(ZSettingsFaultHook::operationCount(), 3u);
}

TEST_F(SettingsStore, EveryOperationIsOneStepOfTheFaultHook) {
    const ZSNodeHandle node(L"N");
    const std::vector<ZString> values{L"7"};
    std::list<ZString> names;
    struct Operation {
        const char* name;
        std::function<void()> run;
    };
    const Operation operations[] = {
        {"ZSNodeHandle", [] { ZSNodeHandle(L"N"); }},
        {"getSubNode", [&] { node.getSubNode(L"M"); }},
        {"getListOfNodes", [&] { ZSettings::getListOfNodes(names, node, false); }},
        {"getListOfSettings", [&] { ZSettings::getListOfSettings(names, node, false); }},
        {"existSetting", [&] { node.existSetting(L"s", true); }},
        {"getCountOfValues", [&] { node.getCountOfValues(L"s"); }},
        {"getStringSetting", [&] { node.getStringSetting(L"s", 0); }},
        {"getUIntSetting", [&] { node.getUIntSetting(L"u", 0); }},
        {"addStringSetting",
         [&] { node.addStringSetting(L"t", DS_STRING, nullptr, ZSettings::noCreation); }},
        {"addUIntSetting",
         [&] { node.addUIntSetting(L"v", DS_UINT, nullptr, ZSettings::noCreation); }},
        {"setStringSetting", [&] { node.setStringSetting(L"s", L"2", 0); }},
        {"setUIntSetting", [&] { node.setUIntSetting(L"u", 3, 0); }},
        {"replaceSetting", [&] { ZSettings::replaceSetting(L"N.s", DS_STRING, values); }},
        {"deleteSetting", [] { ZSettings::deleteSetting(L"N.s"); }},
        {"clearNode", [&] { node.clearNode(true); }},
    };
    for (const Operation& operation : operations) {
        reset();
        addString(L"N.s", {L"1"});
        ZSettings::addUIntSetting(L"N.u", DS_UINT, nullptr, ZSettings::noCreation);
        ZSettingsFaultHook::reset();
        operation.run();
        EXPECT_EQ(ZSettingsFaultHook::operationCount(), 1u) << operation.name;
        ZSettingsFaultHook::failAt(1);
        EXPECT_THROW(operation.run(), ZBaseException) << operation.name;
    }
}

TEST_F(SettingsStore, FaultHookListsTheKeysItRecorded) {
    addString(L"N.s", {L"1"});
    ZSettingsFaultHook::reset();
    ZSettingsFaultHook::recordKeys(true);
    ZSettings::getStringSetting(L"N.s", 0);
    ZSNodeHandle(L"N").getStringSetting(L"t", 0);
    EXPECT_EQ(ZSettingsFaultHook::recordedKeys(), (std::vector<ZString>{L"N", L"N.s", L"N.t"}));
    ZSettingsFaultHook::reset();
    EXPECT_TRUE(ZSettingsFaultHook::recordedKeys().empty());
}

TEST_F(SettingsStore, FaultHookKeysOfAHandleHoldTheNameAsCodeUnits) {
    // One element above 0xFFFF, as the inherited members of std::wstring let it in.
    ZString name(L"t");
    name.push_back(wchar_t(0x1F600));
    ZSettingsFaultHook::reset();
    ZSettingsFaultHook::recordKeys(true);
    ZSNodeHandle(L"N").getStringSetting(name, 0);
    ZSNodeHandle(L"").getStringSetting(name, 0);
    EXPECT_EQ(ZSettingsFaultHook::operationsOn(ZString(L"N.t\U0001F600")), 1u);
    EXPECT_EQ(ZSettingsFaultHook::operationsOn(name), 1u) << "below the root the name as given";
}

TEST_F(SettingsStore, FaultHookFailsEveryOperationOnAKey) {
    addString(L"N.s", {L"1"});
    addString(L"N.t", {L"2"});
    ZSettingsFaultHook::failOnKey(L"N.s");
    EXPECT_THROW(ZSettings::existSetting(L"N.s", true), ZBaseException);
    EXPECT_THROW(ZSNodeHandle(L"N").getStringSetting(L"s", 0), ZBaseException);
    EXPECT_EQ(ZSettings::getStringSetting(L"N.t", 0), L"2");
    ZSettingsFaultHook::failOnKey(L"N");
    EXPECT_THROW(ZSNodeHandle(L"N").clearNode(true), ZBaseException);
    EXPECT_EQ(ZSettings::getStringSetting(L"N.t", 0), L"2");
}
