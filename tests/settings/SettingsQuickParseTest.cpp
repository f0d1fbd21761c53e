// The libxml2 reader: a tree only where the Expat reader gives the same one, and loaded only for
// long files.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "BadSettingsFiles.h"
#include "SettingsFile.h"
#include "SettingsQuickParse.h"
#include "TempDir.h"
#include "ZBaseException.h"
#include "ZSettings.h"
#include "ZSettingsPlaces.h"

namespace {

// The tree as the store saves it, or nothing when the Expat reader refuses the text; asked for
// places, parseText reads with Expat whatever the length.
std::optional<std::string> savedByExpat(const std::string& text) {
    // Only passed to select the reader; its content is not looked at.
    ZSettingsPlaces places;
    try {
        return settings_file::format(settings_file::parseText(text, "t", &places), L"");
    } catch (const ZBaseException&) {
        return std::nullopt;
    }
}

// Nothing means that quickParse left the text to Expat. A tree goes through the same format call
// as in savedByExpat, so the two results can be compared as strings.
std::optional<std::string> savedByLibxml2(const std::string& text) {
    std::optional<settings_tree::Node> tree = settings_file::quickParse(text);
    if (!tree) return std::nullopt;
    return settings_file::format(*tree, L"");
}

// The value goes in unescaped, so callers can pass references, CDATA sections and raw line ends as
// markup.
std::string inSetting(const std::string& value) {
    return "<settings><setting name=\"s\" type=\"DS_STRING\"><value>" + value +
           "</value></setting></settings>";
}

// ASCII text and a byte-order mark as UTF-16, little end first.
std::string asUtf16(std::u16string_view text) {
    std::string bytes;
    // The low byte goes first: the mark U+FEFF becomes FF FE, and '<' becomes 3C 00.
    for (char16_t unit : text) {
        bytes.push_back(char(unit & 0xFF));
        bytes.push_back(char(unit >> 8));
    }
    return bytes;
}

bool libxml2Loaded() {
    // RTLD_NOLOAD gives a handle only if the library is already in the process, so asking does not
    // load it.
    return dlopen(NK_LIBXML2_SONAME, RTLD_NOW | RTLD_NOLOAD) != nullptr;
}

}  // namespace

TEST(QuickParse, LeavesEveryFileTheStoreRefusesToExpat) {
    // The loop below expects no tree for any file, which would prove little if libxml2 could not
    // be used at all.
    ASSERT_TRUE(settings_file::quickParserLoaded());
    for (const BadSettingsFile& bad : badSettingsFiles())
        EXPECT_FALSE(settings_file::quickParse(bad.content)) << bad.what;
}

TEST(QuickParse, GivesTheTreeExpatGivesOrLeavesTheTextToIt) {
    const std::string entry = "<setting name=\"s\" type=\"DS_STRING\"><value>v</value></setting>";
    // The text is a std::string because some cases hold null bytes, which would end a C string
    // early.
    struct Case {
        const char* what;
        std::string text;
        bool read;  // by libxml2; else left to Expat
    };
    // Several cases turn on how XML treats white space. In a value, the raw "\r\r\n\n\r" is four
    // line ends and becomes four "\n", while the reference &#13; stays a carriage return. In a
    // name, a raw tab or line end becomes a blank, while &#9; and &#10; keep their characters. A
    // reader that mixes these up saves a different tree.
    const Case cases[] = {
        {"references in a name",
         "<settings><node name=\"a&amp;b&#38;c&lt;&#x41;&quot;\"/></settings>", true},
        {"references in a value", inSetting("&amp;&#38;&lt;&gt;&apos;&quot;&#x263A;&#13;"), true},
        {"a character above FFFF", inSetting("&#x1F600;\xF0\x9F\x98\x80"), true},
        {"CDATA", inSetting("a<![CDATA[<&]]>b"), true},
        {"comments and line ends", "<settings>\r\n<!-- c -->\r\n" + entry + "\r</settings>", true},
        {"line ends in a value", inSetting("\r\r\n\n\r"), true},
        {"blanks in a name", "<settings><node name=\"a\tb\r\nc&#9;d&#10;\"/></settings>", true},
        {"hex forms",
         "<settings><node name16=\"0041000D\"><setting name=\"s\" type=\"DS_UINT\">"
         "<value16>0031</value16></setting></node></settings>",
         true},
        {"single quotes", "<settings><node name='q'/></settings>", true},
        {"byte-order mark", "\xEF\xBB\xBF<?xml version=\"1.0\"?><settings>" + entry + "</settings>",
         true},
        {"another encoding declared",
         "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" + inSetting("\xC3\xBC"), true},
        // libxml2 reads the text in pieces, and one token this long from a copy of it whole.
        {"a name of 300,000 characters",
         "<settings><node name=\"" + std::string(300000, 'n') + "\"/>" + entry + "</settings>",
         true},
        {"a value of 300,000 characters", inSetting(std::string(300000, 'v')), true},
        {"a comment of 300,000 characters",
         "<settings><!--" + std::string(300000, 'c') + "-->" + entry + "</settings>", true},
        {"processing instruction", "<settings><?pi x?>" + entry + "</settings>", false},
        {"processing instruction after the root", "<settings/><?pi x?>", false},
        {"a declaration in single quotes",
         "<?xml version='1.0' encoding='utf-8' standalone='no' ?>\n<settings>" + entry +
             "</settings>",
         true},
        {"no blank before standalone",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"standalone=\"yes\"?><settings/>", false},
        {"version 1.1", "<?xml version=\"1.1\"?><settings>" + entry + "</settings>", false},
        {"document type", "<!DOCTYPE settings><settings/>", false},
        {"namespace declaration", "<settings xmlns=\"http://example.org/\"/>", false},
        {"prefixed element",
         "<settings><a:node name=\"n\" xmlns:a=\"http://example.org/\"/></settings>", false},
        {"prefixed attribute",
         "<settings><node a:name=\"n\" xmlns:a=\"http://example.org/\"/></settings>", false},
        {"null byte after the root", std::string("<settings/>\0", 12), false},
        {"the xml prefix", "<settings><node xml:name=\"n\"/></settings>", false},
        {"an element of the xml prefix", "<settings><xml:node name=\"n\"/></settings>", false},
        {"UTF-16", asUtf16(u"\uFEFF<settings/>"), false},
        {"UTF-16 without a byte-order mark", asUtf16(u"<?xml version=\"1.0\"?><settings/>"), false},
    };
    for (const Case& c : cases) {
        std::optional<std::string> byLibxml2 = savedByLibxml2(c.text);
        // Checked in both directions: a text that libxml2 starts to read fails the test just as
        // one it stops reading does.
        EXPECT_EQ(bool(byLibxml2), c.read) << c.what;
        if (byLibxml2) {
            // If Expat refuses the text, its side is empty and the comparison fails, so libxml2
            // may not accept more than Expat does. Cases left to Expat are not compared.
            EXPECT_EQ(byLibxml2, savedByExpat(c.text)) << c.what;
        }
    }
}

// Holds only if libxml2 is not yet in the process when the test starts, so it depends on what ran
// before it in the same program.
TEST(QuickParse, OnlyALongFileLoadsLibxml2) {
    TempDir dir;
    const std::string entry =
        "<setting name=\"s\" type=\"DS_STRING\"><value>some text</value></setting>\n";
    std::string text = "<settings><node name=\"N\">\n";
    std::size_t count = 0;
    // Stops at the first length that reaches kQuickFrom, and the closing tags add a little more.
    // The count ends one past the last number used: after s0 to s9 it is 10.
    for (; text.size() < settings_file::kQuickFrom; ++count)
        text += "<setting name=\"s" + std::to_string(count) +
                "\" type=\"DS_STRING\"><value>some text</value></setting>\n";
    text += "</node></settings>\n";
    std::string shortText = "<settings><node name=\"N\">" + entry + "</node></settings>";

    // The short file has to come first, because once the long one has brought libxml2 in, the
    // check for its absence would say nothing about the short one.
    ZSettings::readSettings(ZString::fromUtf8(dir.write("short.xml", shortText)),
                            ZSettings::createMissing, ZString());
    EXPECT_FALSE(libxml2Loaded());
    ZSettings::readSettings(ZString::fromUtf8(dir.write("long.xml", text)),
                            ZSettings::createMissing, ZString());
    EXPECT_TRUE(libxml2Loaded());
    // Asks for the last setting written, so the long file must have been read to its end and not
    // just handed to the library.
    EXPECT_EQ(ZSettings::getStringSetting(L"N.s" + ZString(std::to_wstring(count - 1)), 0),
              L"some text");
}
