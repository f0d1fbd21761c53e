// The host program's view of the library: show, check, menu-item, recent and help, run as a
// user runs them.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>

#include "ProgramRun.h"
#include "TempDir.h"

namespace {

// Both folders come from macros that must be set as string literals when the tests are compiled.
// The paths are passed on to the program as they stand, and several expected outputs contain them.
const std::string kSamples = NKHOST_SAMPLE_DIR;
const std::string kExpected = NKHOST_EXPECTED_DIR;

// The two options go in front of the command, so the result is always "--station", station path,
// "--user", user path, then the given words. A caller may therefore swap the station file by
// assigning to element 1.
std::vector<std::string> onSamples(const std::string& folder, std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(),
                     {"--station", folder + "/station.xml", "--user", folder + "/user.xml"});
    return arguments;
}

// A copy of the samples' user file, with the samples' station file and help files.
class UserCopy {
  public:
    // The default argument is read anew for each copy. The file is written while the members are
    // being initialised, so dir has to be ready by then.
    explicit UserCopy(const std::string& user = TempDir::read(kSamples + "/user.xml"))
        : file(dir.write("user.xml", user)) {}

    // The user file lies in a temporary folder without help files, so "--base" names the samples'
    // folder for them. The options come first and the command after them, as in onSamples.
    std::vector<std::string> with(std::vector<std::string> arguments) const {
        arguments.insert(arguments.begin(), {"--station", kSamples + "/station.xml", "--user", file,
                                             "--base", kSamples});
        return arguments;
    }

    // Members are initialised in the order they are declared, and file is the result of a call on
    // dir. Moving dir below file would use it before it is constructed.
    TempDir dir;
    std::string file;
};

// Each line ends at its newline, and text after the last newline is dropped: "a\n\nb" gives "a"
// and "". A blank line at the end of a table thus counts as a row, which the row counts below rely
// on.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t from = 0;
    for (std::size_t end; (end = text.find('\n', from)) != std::string::npos; from = end + 1)
        out.push_back(text.substr(from, end - from));
    return out;
}

// Node and settings of each finding, several settings as "A and B".
std::set<std::pair<std::string, std::string>> placesOf(const nlohmann::json& findings) {
    // A set makes the order of the findings irrelevant, but it also merges two equal findings. A
    // test that must notice a finding reported twice has to compare the number of findings as
    // well.
    std::set<std::pair<std::string, std::string>> places;
    for (const nlohmann::json& finding : findings) {
        std::string settings;
        for (const nlohmann::json& setting : finding["settings"])
            settings += (settings.empty() ? "" : " and ") + setting.get<std::string>();
        places.insert({finding["node"].get<std::string>(), settings});
    }
    return places;
}

// The text is compared byte by byte, the JSON after parsing, so its white space does not count.
// ordered_json keeps the keys in file order and compares them in that order, so swapped keys fail
// here.
TEST(HostCommandsTest, ShowOnTheSamplesGivesTheExpectedTextAndJson) {
    // Read before the first run, so that the last check can tell that neither form of the command
    // changed the user file.
    std::string userBefore = TempDir::read(kSamples + "/user.xml");
    ProgramResult text = runProgram(onSamples(kSamples, {"show"}));
    EXPECT_EQ(text.exitStatus, 0) << text.err;
    EXPECT_EQ(text.err, "");
    EXPECT_EQ(text.out, TempDir::read(kExpected + "/show.txt"));

    ProgramResult json = runProgram(onSamples(kSamples, {"show", "--json"}));
    EXPECT_EQ(json.exitStatus, 0) << json.err;
    EXPECT_EQ(nlohmann::ordered_json::parse(json.out),
              nlohmann::ordered_json::parse(TempDir::read(kExpected + "/show.json")));
    EXPECT_EQ(TempDir::read(kSamples + "/user.xml"), userBefore);
}

TEST(HostCommandsTest, ShowOfOneSectionIsThatPartOfTheWhole) {
    nlohmann::json whole = nlohmann::json::parse(TempDir::read(kExpected + "/show.json"));
    // First the word given on the command line, then the key of the same section in the JSON. They
    // differ for several sections, such as "buttons" and "customToolbarButtons".
    const std::pair<const char*, const char*> sections[] = {
        {"categories", "categories"},
        {"used-actions", "usedActions"},
        {"hidden-items", "hiddenMenuItems"},
        {"menus", "menus"},
        {"toolbars", "toolbars"},
        {"buttons", "customToolbarButtons"},
        {"recent", "recentProjects"},
        {"help", "help"},
    };
    for (const auto& [what, key] : sections) {
        ProgramResult json = runProgram(onSamples(kSamples, {"show", what, "--json"}));
        ASSERT_EQ(json.exitStatus, 0) << json.err;
        nlohmann::json part = nlohmann::json::parse(json.out);
        // The size is checked before the key is looked up, because operator[] on an object that is
        // not const adds a missing key with the value null.
        EXPECT_EQ(part.size(), 1u) << what;
        EXPECT_EQ(part[key], whole[key]) << what;
    }
}

TEST(HostCommandsTest, CheckFindsNothingInTheSamples) {
    ProgramResult text = runProgram(onSamples(kSamples, {"check"}));
    EXPECT_EQ(text.exitStatus, 0) << text.out;
    EXPECT_EQ(text.out, "No mistakes found.\n");
    ProgramResult json = runProgram(onSamples(kSamples, {"check", "--json"}));
    EXPECT_EQ(json.exitStatus, 0);
    // An empty array is required: a null or an object in its place would not compare equal.
    EXPECT_EQ(nlohmann::json::parse(json.out)["findings"], nlohmann::json::array());
}

TEST(HostCommandsTest, AnActionListedTwiceInOneCategoryIsInOneCategory) {
    std::string station = TempDir::read(kSamples + "/station.xml");
    const std::string cut = "<value>EditCut</value>";
    // Doubles the first entry for the action, so that the same category lists it twice in a row.
    // The samples must contain this exact text, as replace throws when find returns npos.
    station.replace(station.find(cut), cut.size(), cut + cut);
    TempDir dir;
    std::vector<std::string> arguments = onSamples(kSamples, {"--base", kSamples, "check"});
    // Element 1 is the station path that onSamples put there. Since the new station file is in a
    // temporary folder, "--base" above keeps the samples' folder as the place of the help files.
    arguments[1] = dir.write("station.xml", station);
    ProgramResult text = runProgram(arguments);
    EXPECT_EQ(text.exitStatus, 0) << text.out;
    EXPECT_EQ(text.out, "No mistakes found.\n");
}

TEST(HostCommandsTest, AHelpFileWhoseNameIsNotUtf8IsOpened) {
    TempDir base;
    std::filesystem::create_directory(base.path() / "help");
    base.write("help/Eng\xff.chm", TempDir::read(kSamples + "/help/EngDesk.chm"));
    // The request gives only the name, with the raw byte 0xFF. The expected call shows it
    // completed to the file in the help folder with the extension .chm.
    ProgramResult result = runProgram(
        onSamples(kSamples, {"--base", base.path().string(), "help", "topic", "Eng\xff"}));
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    // The byte is printed as the four characters \xFF, while the window title and the topic below
    // can only come from the file's content. Together they show that escaping is for output and
    // the raw name is used for opening.
    EXPECT_NE(result.out.find("help/Eng\\xFF.chm>main\", HH_DISPLAY_TOPIC, data 0) = \"EngDesk "
                              "Help\""),
              std::string::npos)
        << result.out;
    EXPECT_NE(result.out.find("Topic: \"Welcome to EngDesk\""), std::string::npos) << result.out;
}

TEST(HostCommandsTest, CheckReportsEachMistakeOfTheBrokenSampleOnce) {
    // Pairs of node and settings in the form placesOf returns. A mistake that involves two
    // settings is one entry, such as "2 and 50", and several mistakes may share a node.
    const std::set<std::pair<std::string, std::string>> mistakes = {
        {"STATION.NKTools.UsedActions", "ID_TOOLS_MEASURE"},
        {"STATION.NKTools.ActionCategory", "Loads"},
        {"STATION.NKTools.ActionCategory", "33"},
        {"STATION.NKTools.ActionCategory", "2 and 50"},
        {"STATION.NKTools.UsedActions", "32885 and 32886"},
        {"STATION.SYSTEM.HideMenuItem", "ResultsEnvelope"},
        {"STATION.SYSTEM.Toolbars.SurveyBar", "ToolbarID"},
        {"USER.SYSTEM.GUI", "MRU[1]"},
        {"USER.SYSTEM.GUI", "LAST_PROJECTS_COUNT"},
        {"USER.SYSTEM.GUI.HELP", "MAIN_FILE_NAME"},
    };
    std::string broken = kSamples + "/broken";
    ProgramResult json = runProgram(onSamples(broken, {"check", "--json"}));
    EXPECT_EQ(json.exitStatus, 1);
    nlohmann::json findings = nlohmann::json::parse(json.out)["findings"];
    // This count catches a mistake reported twice, which the comparison of the sets below would
    // not see.
    EXPECT_EQ(findings.size(), mistakes.size());
    EXPECT_EQ(placesOf(findings), mistakes);

    ProgramResult text = runProgram(onSamples(broken, {"check"}));
    EXPECT_EQ(text.exitStatus, 1);
    std::vector<std::string> reported = lines(text.out);
    // One line for each finding and a last one with the total, so ten mistakes make eleven lines.
    // The assertion stops the test before reported[0] is read from an empty list.
    ASSERT_EQ(reported.size(), mistakes.size() + 1);
    EXPECT_EQ(reported.back(), "10 mistakes found.");
    EXPECT_EQ(reported[0], broken +
                               "/station.xml:75:9: STATION.NKTools.UsedActions, setting "
                               "ID_TOOLS_MEASURE: the setting name is not a number, so it is no "
                               "command id and the library skips it.");
}

// Each finding at its setting's start tag, in the file as given; a finding about several
// settings at the first, with the others after the message.
TEST(HostCommandsTest, CheckOnTheBrokenSampleGivesTheExpectedTextAndJson) {
    // Changing into the samples' folder first lets the paths be relative, so the expected files
    // hold "broken/station.xml" and not the place where the samples happen to lie. The shell puts
    // in the program's path for $NKHOST.
    const std::string line = "cd '" + kSamples +
                             "' && \"$NKHOST\" --station broken/station.xml --user "
                             "broken/user.xml check";
    ProgramResult text = runShell(line);
    EXPECT_EQ(text.exitStatus, 1) << text.err;
    EXPECT_EQ(text.out, TempDir::read(kExpected + "/check-broken.txt"));
    ProgramResult json = runShell(line + " --json");
    EXPECT_EQ(json.exitStatus, 1) << json.err;
    EXPECT_EQ(nlohmann::ordered_json::parse(json.out),
              nlohmann::ordered_json::parse(TempDir::read(kExpected + "/check-broken.json")));
}

// A user file whose help node (line 6) lacks MAIN_FILE_NAME and holds ERROR_FILE_NAME.
std::string userWithHelp(bool helpNode) {
    std::string help = helpNode ? "        <node name=\"HELP\">\n"
                                  "          <setting name=\"ERROR_FILE_NAME\" type=\"DS_STRING\">"
                                  "<value>EngDeskErrors</value></setting>\n"
                                  "        </node>\n"
                                : "";
    // LAST_PROJECTS_COUNT is present in both forms, so that the findings are about the help
    // settings alone.
    return "<settings>\n"
           "  <node name=\"USER\">\n"
           "    <node name=\"SYSTEM\">\n"
           "      <node name=\"GUI\">\n"
           "        <setting name=\"LAST_PROJECTS_COUNT\" type=\"DS_UINT\"><value>4</value>"
           "</setting>\n" +
           help +
           "      </node>\n"
           "    </node>\n"
           "  </node>\n"
           "</settings>\n";
}

// Both user and backup hold the whole text of a file, not a path. The expected lines must be in
// the order in which the program prints them.
struct MissingSettingCase {
    const char* what;
    std::string user;
    std::string backup;  // empty: none
    // The findings' lines, FILE standing for the user file as given.
    std::vector<std::string> lines;
};

// A missing setting is at its node, a missing node at the nearest node above it, and with no
// node above it the file alone; a backup in place of a damaged user file is named itself.
TEST(HostCommandsTest, AFindingAboutAMissingSettingIsAtItsNodeOrTheNearestAbove) {
    // These texts start at the colon after the position, so a case can put them behind "FILE:6:9"
    // as well as behind a bare "FILE".
    const std::string mainMissing =
        ": USER.SYSTEM.GUI.HELP, setting MAIN_FILE_NAME: the setting is missing, so no help file "
        "is named.";
    const std::string errorMissing =
        ": USER.SYSTEM.GUI.HELP, setting ERROR_FILE_NAME: the setting is missing, so no help "
        "file is named.";
    const std::string countMissing =
        ": USER.SYSTEM.GUI, setting LAST_PROJECTS_COUNT: the setting is missing, so no project "
        "is listed.";
    const std::vector<MissingSettingCase> cases = {
        {"a missing setting", userWithHelp(true), "", {"FILE:6:9" + mainMissing}},
        {"a missing node",
         userWithHelp(false),
         "",
         {"FILE:4:7" + mainMissing, "FILE:4:7" + errorMissing}},
        {"no node above",
         "<settings/>",
         "",
         {"FILE" + countMissing, "FILE" + mainMissing, "FILE" + errorMissing}},
        {"the backup in place of a damaged file",
         "<settings>\n<node",
         userWithHelp(true),
         {"FILE:2:1: the user file is not a valid settings file (unclosed token), so its backup "
          "was checked in its place.",
          "FILE.bak:6:9" + mainMissing}},
    };
    for (const MissingSettingCase& test : cases) {
        // A new folder for each case, so a backup written for one case cannot be picked up by
        // another.
        UserCopy copy(test.user);
        if (!test.backup.empty()) copy.dir.write("user.xml.bak", test.backup);
        ProgramResult text = runProgram(copy.with({"check"}));
        EXPECT_EQ(text.exitStatus, 1) << test.what;
        std::string expected;
        for (const std::string& finding : test.lines)
            expected += copy.file + finding.substr(std::strlen("FILE")) + "\n";
        // The last line counts in the singular for one finding: "1 mistake found.", but "3
        // mistakes found."
        expected += std::to_string(test.lines.size()) + " mistake" +
                    (test.lines.size() == 1 ? "" : "s") + " found.\n";
        EXPECT_EQ(text.out, expected) << test.what;
    }
}

TEST(HostCommandsTest, AFindingAtAFileAloneHasNoLineOrColumnInJson) {
    UserCopy copy("<settings/>");
    ProgramResult json = runProgram(copy.with({"check", "--json"}));
    nlohmann::json finding = nlohmann::json::parse(json.out)["findings"][0];
    EXPECT_EQ(finding["file"], copy.file);
    // Reading a missing key here gives null as well, so the check holds whether the program writes
    // null or leaves the key out.
    EXPECT_TRUE(finding["line"].is_null() && finding["column"].is_null()) << finding;
    EXPECT_EQ(finding["places"][0]["file"], copy.file);
    EXPECT_TRUE(finding["places"][0]["line"].is_null()) << finding;
}

TEST(HostCommandsTest, CheckShowsTheTextsOfItsFindingsOnceQuoted) {
    std::string station = TempDir::read(kSamples + "/station.xml");
    const std::string node = "<node name=\"HideMenuItem\">";
    // The new setting goes right behind the node's start tag. In the file itself the name is
    // Tab\Item and the value No\Such, each with a single backslash, since the other ones belong to
    // the C++ literal.
    station.insert(station.find(node) + node.size(),
                   "<setting name=\"Tab\\Item\" type=\"DS_STRING\"><value>No\\Such</value>"
                   "</setting>");
    TempDir dir;
    std::vector<std::string> arguments = {"--station", dir.write("station.xml", station), "--user",
                                          kSamples + "/user.xml", "check"};
    ProgramResult text = runProgram(arguments);
    EXPECT_EQ(text.exitStatus, 1) << text.err;
    EXPECT_NE(text.out.find("Tab\\\\Item"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("\"No\\\\Such\""), std::string::npos) << text.out;
    // The literal is four backslashes in the output. One backslash escaped once gives two, and
    // escaped a second time it would give four.
    EXPECT_EQ(text.out.find("\\\\\\\\"), std::string::npos) << "escaped once: " << text.out;
    arguments.push_back("--json");
    nlohmann::json findings = nlohmann::json::parse(runProgram(arguments).out)["findings"];
    // The parsed JSON value still has the doubled backslash: the text is escaped for display
    // first, and JSON's own escaping comes on top and is undone by parsing.
    EXPECT_EQ(placesOf(findings).count({"STATION.SYSTEM.HideMenuItem", "Tab\\\\Item"}), 1u);
}

// The words in item are the item's name and any options after it, such as "--view-open". The
// answer is the whole output, including its newline.
struct MenuItemCase {
    std::string folder;
    std::vector<std::string> item;
    std::string answer;
    int exitStatus;  // 0: shown, 1: hidden
};

TEST(HostCommandsTest, MenuItemTellsWhetherTheItemIsShownAndWhatDecided) {
    // ViewZoomIn is asked twice with the same deciding action, and only "--view-open" turns hidden
    // into shown. An item whose deciding action is unknown to the host counts as hidden. Exit
    // status 1 is an answer here, not a failure of the command.
    const std::vector<MenuItemCase> cases = {
        {kSamples, {"FileNewProject"}, "\"FileNewProject\": shown; no rule hides it.\n", 0},
        {kSamples,
         {"AdminLicences"},
         "\"AdminLicences\": shown; its deciding action \"None\" decided.\n",
         0},
        {kSamples,
         {"ViewZoomIn"},
         "\"ViewZoomIn\": hidden; its deciding action \"NkIsViewOpenCondition\" decided.\n",
         1},
        {kSamples,
         {"ViewZoomIn", "--view-open"},
         "\"ViewZoomIn\": shown; its deciding action \"NkIsViewOpenCondition\" decided.\n",
         0},
        {kSamples,
         {"MacrosEdit"},
         "\"MacrosEdit\": shown; its deciding action \"MacrosRecord\" "
         "decided.\n",
         0},
        {kSamples + "/broken",
         {"ResultsEnvelope"},
         "\"ResultsEnvelope\": hidden; its deciding action \"NkIsResultOpenCondition\" is not an "
         "action the host knows.\n",
         1},
    };
    for (const MenuItemCase& item : cases) {
        std::vector<std::string> arguments = {"menu-item"};
        arguments.insert(arguments.end(), item.item.begin(), item.item.end());
        ProgramResult result = runProgram(onSamples(item.folder, arguments));
        EXPECT_EQ(result.exitStatus, item.exitStatus) << item.item.front();
        EXPECT_EQ(result.out, item.answer);
    }
}

// Each command is a process of its own, so the list can pass from one to the next only through the
// saved user file. Opening a project prints the same table as "recent list".
TEST(HostCommandsTest, RecentOpenTwiceThenListKeepsTheLimitAndSavesWithABackup) {
    UserCopy copy;
    std::string before = TempDir::read(copy.file);
    ASSERT_EQ(runProgram(copy.with({"recent", "open", "/work/Weir.prj"})).exitStatus, 0);
    ProgramResult second = runProgram(copy.with({"recent", "open", "/work/Lock Gate.prj"}));
    ASSERT_EQ(second.exitStatus, 0) << second.err;
    ProgramResult list = runProgram(copy.with({"recent", "list"}));
    EXPECT_EQ(list.exitStatus, 0);
    EXPECT_EQ(list.out, second.out);
    std::vector<std::string> rows = lines(list.out);
    // Title, blank, header, rule, six projects (the limit), blank.
    ASSERT_EQ(rows.size(), 11u) << list.out;
    // The four lines above the projects make row 4 the first project and row 9 the sixth. The
    // newest comes first, so the samples' first project, RhineBridge, has moved to third place.
    EXPECT_TRUE(std::regex_match(rows[4], std::regex("1 +/work/Lock Gate.prj")));
    EXPECT_TRUE(std::regex_match(rows[5], std::regex("2 +/work/Weir.prj")));
    EXPECT_TRUE(std::regex_match(rows[6], std::regex("3 +/home/anna/projects/Rhine Bridge/"
                                                     "RhineBridge.prj +Model, Loads, Results")));
    EXPECT_TRUE(
        std::regex_match(rows[9], std::regex("6 +/srv/shared/templates/Footbridge.prj +Model")));
    // CarParkNorth is the fifth project in the samples' menu. Two new projects ahead of it would
    // make it the seventh, one past the limit of six.
    EXPECT_EQ(list.out.find("CarParkNorth"), std::string::npos) << "the oldest dropped out";
    EXPECT_NE(TempDir::read(copy.file + ".bak"), before) << "the backup is the file before the "
                                                            "last save";
    // The backup already holds the project of the first command, so the second save replaced it
    // with the file as it was after the first save.
    EXPECT_NE(TempDir::read(copy.file + ".bak").find("/work/Weir.prj"), std::string::npos);
}

TEST(HostCommandsTest, ABytePathThatIsNotUtf8IsKeptAndShownEscaped) {
    UserCopy copy;
    // The byte 0xE9 followed by a dot is not valid UTF-8. The path goes through the saved file
    // before the next command shows it, so finding the escape there proves that the byte was kept.
    ASSERT_EQ(runProgram(copy.with({"recent", "open", "/work/caf\xe9.prj"})).exitStatus, 0);
    ProgramResult list = runProgram(copy.with({"recent", "list"}));
    EXPECT_NE(list.out.find("/work/caf\\xE9.prj"), std::string::npos) << list.out;
    ProgramResult json = runProgram(copy.with({"show", "recent", "--json"}));
    ASSERT_EQ(json.exitStatus, 0) << json.err;
    EXPECT_EQ(nlohmann::json::parse(json.out)["recentProjects"]["projects"][0]["path"],
              "/work/caf\\xE9.prj");
}

TEST(HostCommandsTest, TablesAndJsonShowABackslashDoubledBesideAByteThatIsNotUtf8) {
    UserCopy copy;
    // The path holds the raw byte 0xE9, then a real backslash followed by the letters xE9, then a
    // tab. Without doubling the backslash, the first two would look the same when shown.
    ASSERT_EQ(runProgram(copy.with({"recent", "open", "/w/caf\xE9\\xE9\t.prj"})).exitStatus, 0);
    const std::string shown = "/w/caf\\xE9\\\\xE9\\t.prj";
    for (const std::vector<std::string>& command :
         std::vector<std::vector<std::string>>{{"recent", "list"}, {"show", "recent"}}) {
        ProgramResult text = runProgram(copy.with(command));
        // The two blanks before the path and the newline right after it make sure that the whole
        // cell is matched, with nothing added at either end.
        EXPECT_NE(text.out.find("  " + shown + "\n"), std::string::npos) << text.out;
    }
    ProgramResult json = runProgram(copy.with({"show", "recent", "--json"}));
    ASSERT_EQ(json.exitStatus, 0) << json.err;
    // In the raw JSON each backslash of the shown text is doubled once more: the one before the
    // first xE9 becomes two, and the two before the second become four. Parsing takes that layer
    // away and leaves the text of the tables.
    EXPECT_NE(json.out.find("\"/w/caf\\\\xE9\\\\\\\\xE9\\\\t.prj\""), std::string::npos)
        << json.out;
    EXPECT_EQ(nlohmann::json::parse(json.out)["recentProjects"]["projects"][0]["path"], shown);
}

TEST(HostCommandsTest, RecentPagesAreRememberedForTheProject) {
    UserCopy copy;
    std::string project = "/home/anna/projects/Depot Hall/DepotHall.prj";
    ProgramResult pages = runProgram(copy.with({"recent", "pages", project, "Model", "Results"}));
    EXPECT_EQ(pages.exitStatus, 0) << pages.err;
    // The saved value is the path and its pages joined by "$", in the order given.
    EXPECT_NE(TempDir::read(copy.file).find("<value>" + project + "$Model$Results</value>"),
              std::string::npos);
    // Pages can be set only for a project that is in the list. Another path gives exit status 1
    // and is named in the error output.
    ProgramResult unknown = runProgram(copy.with({"recent", "pages", "/nowhere.prj", "Model"}));
    EXPECT_EQ(unknown.exitStatus, 1);
    EXPECT_NE(unknown.err.find("/nowhere.prj"), std::string::npos);
}

TEST(HostCommandsTest, RefusedRecentEntryLeavesTheFilesUntouched) {
    UserCopy copy;
    std::string before = TempDir::read(copy.file);
    // One command has the "$" in the path, the other in a page name after a valid one. As "$"
    // separates the parts of a saved entry, neither could be read back as it was given.
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"recent", "open", "/work/Cost$Plan.prj"},
          std::vector<std::string>{"recent", "pages", "/srv/shared/templates/Footbridge.prj",
                                   "Model", "A$B"}}) {
        ProgramResult result = runProgram(copy.with(command));
        // Input that is refused gives 2, unlike the 1 for a project that is not in the list.
        EXPECT_EQ(result.exitStatus, 2);
        EXPECT_NE(result.err.find("\"$\""), std::string::npos) << result.err;
    }
    EXPECT_EQ(TempDir::read(copy.file), before);
    // Saving leaves a backup behind, so its absence shows that no save took place, not even one
    // that wrote the same content.
    EXPECT_FALSE(std::filesystem::exists(copy.file + ".bak"));
}

TEST(HostCommandsTest, RecentMenuShowsTheItemsInPlaceOfThePlaceholder) {
    ProgramResult menu = runProgram(onSamples(kSamples, {"recent", "menu"}));
    ASSERT_EQ(menu.exitStatus, 0) << menu.err;
    std::vector<std::string> rows = lines(menu.out);
    // Four lines of heading, twelve items numbered from 0 to 11, and a blank line make 17. Item n
    // is therefore in row n + 4.
    ASSERT_EQ(rows.size(), 17u) << menu.out;
    EXPECT_TRUE(std::regex_match(rows[8], std::regex("4 +0 +\\(separator\\)")));
    EXPECT_TRUE(std::regex_match(rows[9], std::regex("5 +57616 +&1 RhineBridge.prj")));
    // The ids and the numbers in the labels count up together: the first project has 57616 and
    // "&1", the fifth 57620 and "&5". The label shows the file name without its folder.
    EXPECT_TRUE(std::regex_match(rows[13], std::regex("9 +57620 +&5 CarParkNorth.prj")));
    EXPECT_TRUE(std::regex_match(rows[15], std::regex("11 +57665 +E&xit")));
}

struct JsonReportCase {
    std::string folder;
    std::vector<std::string> command;
    std::string expectedFile;
    int exitStatus;
};

TEST(HostCommandsTest, JsonReportsOnTheSamplesGiveTheExpectedObjects) {
    const std::vector<JsonReportCase> cases = {
        {kSamples, {"menu-item", "ViewZoomIn", "--json"}, "menu-item-hidden.json", 1},
        {kSamples, {"menu-item", "FileNewProject", "--json"}, "menu-item-shown.json", 0},
        {kSamples + "/broken",
         {"menu-item", "ResultsEnvelope", "--json"},
         "menu-item-unknown-action.json",
         1},
        {kSamples, {"recent", "list", "--json"}, "recent-list.json", 0},
        {kSamples, {"recent", "menu", "--json"}, "recent-menu.json", 0},
    };
    for (const JsonReportCase& report : cases) {
        ProgramResult result = runProgram(onSamples(report.folder, report.command));
        EXPECT_EQ(result.exitStatus, report.exitStatus) << report.expectedFile << result.err;
        EXPECT_EQ(result.err, "");
        // Compared as text and not parsed, so indentation, key order and the final newline must
        // match the expected file too.
        EXPECT_EQ(result.out, TempDir::read(kExpected + "/" + report.expectedFile));
    }
}

TEST(HostCommandsTest, RecentOpenWithJsonPrintsTheSavedListAsRecentListDoes) {
    UserCopy copy;
    ProgramResult opened = runProgram(copy.with({"recent", "open", "/work/Weir.prj", "--json"}));
    ASSERT_EQ(opened.exitStatus, 0) << opened.err;
    ProgramResult list = runProgram(copy.with({"recent", "list", "--json"}));
    EXPECT_EQ(opened.out, list.out);
    nlohmann::json first = nlohmann::json::parse(list.out)["projects"][0];
    // The project opened last is at index 0. One without remembered pages has an empty array, not
    // null or a missing key.
    EXPECT_EQ(first, nlohmann::json::parse(R"({"path": "/work/Weir.prj", "pages": []})"));
}

// The entries in files are only the options that choose the files; the test adds the command
// itself.
struct QuietCheckCase {
    std::vector<std::string> files;
    int exitStatus;
};

TEST(HostCommandsTest, CheckQuietPrintsNothingAndTellsByItsExitStatus) {
    TempDir dir;
    std::string damaged = dir.write("user.xml", "<settings><node name=\"USER\">");
    // With a readable backup beside it, the damaged user file is a finding with exit status 1. The
    // run at the end has a user file that does not exist and gives 2.
    dir.write("user.xml.bak", TempDir::read(kSamples + "/user.xml"));
    const std::vector<QuietCheckCase> cases = {
        {onSamples(kSamples, {}), 0},
        {onSamples(kSamples + "/broken", {}), 1},
        // The sentence that the backup is used in place of the damaged file is left out too.
        {{"--station", kSamples + "/station.xml", "--user", damaged}, 1},
    };
    for (const QuietCheckCase& check : cases) {
        std::vector<std::string> arguments = check.files;
        arguments.insert(arguments.end(), {"check", "--quiet"});
        ProgramResult result = runProgram(arguments);
        EXPECT_EQ(result.exitStatus, check.exitStatus) << check.files.back();
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, "") << check.files.back();
    }
    ProgramResult missing =
        runProgram({"--user", (dir.path() / "missing.xml").string(), "check", "--quiet"});
    EXPECT_EQ(missing.exitStatus, 2);
    EXPECT_EQ(missing.out, "");
}

TEST(HostCommandsTest, HelpRequestsShowTheirHtmlHelpCallsThenThePage) {
    ProgramResult error = runProgram(onSamples(kSamples, {"help", "error", "S000101"}));
    ASSERT_EQ(error.exitStatus, 0) << error.err;
    std::vector<std::string> calls = lines(error.out);
    // Two calls, then the window, the topic and the page. The assertion guards the fixed indexes
    // below.
    ASSERT_EQ(calls.size(), 5u) << error.out;
    // The help's main page is opened first, with no caller. The window it returns, "EngDesk Help",
    // is then the caller of the keyword lookup in the error file, so the order of the two calls
    // matters.
    EXPECT_EQ(calls[0], "HtmlHelpW(caller none, file \"" + kSamples +
                            "/help/EngDesk.chm>main\", HH_DISPLAY_TOPIC, data 0) = \"EngDesk "
                            "Help\"");
    EXPECT_EQ(calls[1], "HtmlHelpW(caller \"EngDesk Help\", file \"" + kSamples +
                            "/help/EngDeskErrors.chm\", HH_KEYWORD_LOOKUP, data keywords "
                            "\"S000101\", index when not found) = \"EngDesk System Errors\"");
    EXPECT_EQ(calls[2], "Help window: \"EngDesk Help\"");
    EXPECT_EQ(calls[3], "Topic: \"S000101: the licence cannot be found\"");
    // rfind with position 0 can match only at the start, so this tests for a prefix. It also makes
    // sure that the line is long enough for the substr below.
    ASSERT_EQ(calls[4].rfind("Page: /", 0), 0u) << calls[4];
    // Drops the six characters of "Page: " and keeps the slash, which leaves an absolute path. The
    // page is read after the program has ended, so it must stay on disk.
    std::string page = calls[4].substr(6);
    EXPECT_EQ(page.substr(page.rfind('/')), "/S000101.htm");
    EXPECT_NE(TempDir::read(page).find("Check the licence server."), std::string::npos);
}

TEST(HostCommandsTest, EachHelpRequestOnTheSamplesShowsItsPage) {
    struct Case {
        std::vector<std::string> request;
        std::string title;
    };
    // A context id may be given in hexadecimal or decimal: 0x2711 is 10001, the neighbour of
    // 10002. A keyword that is not found still counts as opened, since the index is shown in its
    // place.
    const Case cases[] = {
        {{"context", "0x2711"}, "Span length"},
        {{"context", "10002"}, "Load cases"},
        {{"keyword", "load cases"}, "Load cases"},
        {{"keyword", "Beam & Column", "--file", "ProjectErrors"},
         "0004712: a column has no section"},
        {{"keyword", "no such keyword"}, "Index"},
        {{"main"}, "Welcome to EngDesk"},
        {{"main", "search"}, "Welcome to EngDesk"},
        {{"topic", "EngDesk.chm::/topics/quickref.htm"}, "Quick reference"},
        {{"topic", "ProjectErrors"}, "Project error numbers"},
        {{"error", "0004711"}, "0004711: a beam has no supports"},
    };
    for (const Case& test : cases) {
        std::vector<std::string> arguments = test.request;
        arguments.insert(arguments.begin(), "help");
        arguments.push_back("--json");
        ProgramResult result = runProgram(onSamples(kSamples, arguments));
        EXPECT_EQ(result.exitStatus, 0) << test.request[0] << ": " << result.out << result.err;
        nlohmann::json shown = nlohmann::json::parse(result.out);
        EXPECT_EQ(shown["opened"], true) << result.out;
        EXPECT_EQ(shown["title"], test.title) << result.out;
        // The window is the same for each request, also where the page comes from ProjectErrors.
        EXPECT_EQ(shown["window"], "EngDesk Help") << result.out;
        EXPECT_TRUE(std::filesystem::is_regular_file(shown["page"].get<std::string>()))
            << result.out;
    }
}

TEST(HostCommandsTest, ShowNamesTheHelpFilesWithoutReadingThem) {
    TempDir cache;
    // The variable is set for this one command only and points the cache at an empty folder. The
    // line ends in a blank so that a command can be appended.
    std::string line = "XDG_CACHE_HOME='" + cache.path().string() + "' \"$NKHOST\" --station '" +
                       kSamples + "/station.xml' --user '" + kSamples + "/user.xml' ";
    ProgramResult show = runShell(line + "show help");
    EXPECT_EQ(show.exitStatus, 0) << show.err;
    EXPECT_NE(show.out.find("help/ProjectErrors.chm"), std::string::npos) << show.out;
    EXPECT_TRUE(std::filesystem::is_empty(cache.path()));
    // The counterpart to the check above: the same line with a help request does fill the folder,
    // so an empty folder really means that no help file was unpacked.
    ProgramResult help = runShell(line + "help main");
    EXPECT_EQ(help.exitStatus, 0) << help.out;
    EXPECT_FALSE(std::filesystem::is_empty(cache.path()));
}

TEST(HostCommandsTest, ARequestWhoseOwnCallShowsNothingSaysSoAndFails) {
    struct Case {
        std::vector<std::string> arguments;
        std::string traced;
    };
    // Each case fails for another reason: an unknown context id, a topic path that climbs out of
    // the help file, an error number without a page, and a damaged help file.
    const Case cases[] = {
        {onSamples(kSamples, {"help", "context", "0x9999"}), "the context id 0x9999 is not in"},
        {onSamples(kSamples, {"help", "topic", "EngDesk.chm::/../../etc/passwd"}),
         "leads outside the help file"},
        {onSamples(kSamples, {"help", "error", "S0001"}), ""},
        {onSamples(kSamples + "/broken", {"help", "error", "0004711"}),
         "ProjectErrors.chm: its system entry is damaged"},
    };
    for (const Case& test : cases) {
        ProgramResult result = runProgram(test.arguments);
        EXPECT_EQ(result.exitStatus, 1) << result.out;
        std::vector<std::string> shown = lines(result.out);
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(shown.back(), "Nothing opened.") << result.out;
        if (!test.traced.empty()) {
            EXPECT_NE(result.out.find("HTML Help: "), std::string::npos) << result.out;
        }
        // A case without a traced text passes here, because an empty text is found at position 0.
        // It is then tested by its exit status and last line.
        EXPECT_NE(result.out.find(test.traced), std::string::npos) << result.out;
    }
}

TEST(HostCommandsTest, InfoModeTwoReportsARequestThatHtmlHelpCouldNotShow) {
    std::string user = TempDir::read(kSamples + "/user.xml");
    // The text replaced is 16 characters long: 7 for the start tag, 1 for the digit and 8 for the
    // end tag. Only the first value of 0 in the file changes, so the info mode must stay the first
    // such setting in the samples.
    user.replace(user.find("<value>0</value>"), 16, "<value>2</value>");
    UserCopy copy(user);
    // Only the unknown context id is reported. A keyword that is not found is not, because the
    // index opens for it and the request has shown something.
    for (const auto& [request, reported] :
         {std::pair<std::vector<std::string>, bool>{{"context", "0x9999"}, true},
          {{"context", "0x2711"}, false},
          {{"keyword", "no such keyword"}, false},
          {{"keyword", "S000101", "--file", "ProjectErrors"}, false}}) {
        std::vector<std::string> arguments = request;
        arguments.insert(arguments.begin(), "help");
        ProgramResult result = runProgram(copy.with(arguments));
        // Compares whether the message box was found with whether it was expected, so a box that
        // appears without need fails as well.
        EXPECT_EQ(result.out.find("MessageBoxW(owner \"EngDesk Help\", caption \"HelpInfo\", "
                                  "MB_OK)") != std::string::npos,
                  reported)
            << result.out;
        EXPECT_EQ(result.exitStatus, reported ? 1 : 0) << result.out;
    }
}

TEST(HostCommandsTest, InfoModeQuestionIsAskedOnTheTerminal) {
    std::string user = TempDir::read(kSamples + "/user.xml");
    user.replace(user.find("<value>0</value>"), 16, "<value>1</value>");
    for (const auto& [answer, opened] :
         {std::pair<std::string, bool>{"no", false}, {"yes", true}}) {
        UserCopy copy(user);
        // The question needs a terminal to be answered on, so the program runs in one here and not
        // through runProgram.
        TerminalProgram program(copy.with({"help", "context", "0x2711"}));
        std::string shown;
        // The answer may be typed only once the prompt has appeared. If it never does, the
        // assertion ends the test with the output so far.
        ASSERT_TRUE(program.readUntil("Answer (yes/no): ", shown)) << shown;
        EXPECT_NE(shown.find("Soll Online-Hilfe angezeigt werden?"), std::string::npos) << shown;
        // The question gives the id in hexadecimal without the 0x of the request.
        EXPECT_NE(shown.find("Help ID: \t2711"), std::string::npos) << shown;
        program.type(answer + "\n");
        EXPECT_EQ(program.finish(shown), opened ? 0 : 1);
        // Checked after finish, since the call can be traced only once the question has been
        // answered. With "no" it must be absent, and the program ends with 1.
        EXPECT_EQ(shown.find("HH_HELP_CONTEXT, data context 0x2711") != std::string::npos, opened)
            << shown;
    }
}

}  // namespace
