// The host's one quoting rule for outside text and its tables by display width.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "DisplayWidth.h"
#include "Printable.h"
#include "TextTable.h"

namespace {

TEST(PrintableTest, EachKindOfTextShowsUnambiguously) {
    struct Case {
        ZString text;
        std::string shown;
    };
    const Case cases[] = {
        {ZString(L"C:\\Projects\\a.prj"), "C:\\\\Projects\\\\a.prj"},
        {ZString::fromFileName("caf\\xE9"), "caf\\\\xE9"},  // a literal \x
        {ZString::fromFileName("caf\xE9"), "caf\\xE9"},     // a byte that is not UTF-8
        {ZString(L"a\tb"), "a\\tb"},
        {ZString(L"a\\tb"), "a\\\\tb"},
        {ZString(L"1\n2\r"), "1\\n2\\r"},
        {ZString(L"\x1b[31m"), "\\u001b[31m"},
        {ZString(L"\x1f \x7e\x7f"), "\\u001f ~\\u007f"},
        {ZString(L"\x80|\x85|\x9f|\xa0"), "\\u0080|\\u0085|\\u009f|\u00A0"},
        {ZString(L"\u65E5\u672C\u8A9E e\u0301"), "\u65E5\u672C\u8A9E e\u0301"},
        // A pair whose low half lies where carried bytes do is a character of its own.
        {ZString(L"\U0001F480"), "\U0001F480"},
    };
    for (const Case& c : cases) EXPECT_EQ(printable(c.text), c.shown) << c.shown;
}

TEST(PrintableTest, JsonCarriesTheShownTextEscapedAsAnyString) {
    const ZString path = ZString::fromFileName("/w/caf\xE9\\xE9\t.prj");
    std::string json = nlohmann::json(jsonText(path)).dump();
    EXPECT_EQ(json, "\"/w/caf\\\\xE9\\\\\\\\xE9\\\\t.prj\"");
    EXPECT_EQ(nlohmann::json::parse(json).get<std::string>(), printable(path));
}

TEST(PrintableTest, MessagesOfTheLibrariesKeepTheirShownNamesAndLoseTheirControls) {
    EXPECT_EQ(printableMessage("C:\\\\a\\xE9.xml:1:2: unknown \x1b\tb \u00E9\u0085"),
              "C:\\\\a\\xE9.xml:1:2: unknown \\u001b\\tb \u00E9\\u0085");
}

TEST(PrintableTest, DisplayWidthCountsTerminalColumns) {
    struct Case {
        std::string text;
        std::size_t columns;
    };
    const Case cases[] = {
        {"abc", 3},
        {"\u65E5\u672C", 4},   // CJK ideographs
        {"\uFF21\u3042", 4},   // fullwidth A, hiragana
        {"\uD55C", 2},         // a Hangul syllable
        {"e\u0301\u20DD", 1},  // combining marks
        {"a\u200Bb", 2},       // zero width space
        {"\u00AD\u00E9", 2},   // the soft hyphen shows
        {"\U0001F600\U00020000", 4},
        {"\U000E0001", 0},    // a tag character  // emoji and a supplementary ideograph
        {"\u115F\u1160", 2},  // Hangul leading jamo wide, medial none
        {"\u2E7F\u2E80", 3},  // before a wide range
        {"\u303E\u303F", 3},  // after one
    };
    for (const Case& c : cases) EXPECT_EQ(displayWidth(c.text), c.columns) << c.text;
}

TEST(PrintableTest, TableColumnsAlignOnTheScreen) {
    TextTable table("Names", {"Name", "Value"});
    table.addRow({"\u65E5\u672C", "wide"});
    table.addRow({"e\u0301e\u0301e\u0301", "combining"});
    table.addRow({"abc", "plain"});
    testing::internal::CaptureStdout();
    table.print("(none)");
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Names\n\n"
              "Name  Value\n"
              "----  ---------\n"
              "\u65E5\u672C  wide\n"
              "e\u0301e\u0301e\u0301   combining\n"
              "abc   plain\n\n");
}

}  // namespace
