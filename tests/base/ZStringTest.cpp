// ZString: its text forms, UTF-16 code units, conversions, comparisons and edits.
#include "ZString.h"

#include <gtest/gtest.h>
#include <unicode/uchar.h>

#include <algorithm>
#include <clocale>
#include <iterator>
#include <map>
#include <vector>

#include "WinApi.h"

// Checks ZString through small independent tests that build their own strings and compare the
// results with literals. Text counts as UTF-16 code units although a wchar_t element here can hold
// a whole 32-bit code point, so withWideElement and kSurrogates supply one text in both forms to
// the tests of joining, conversion and comparison. Further tests cover UTF-8 and file names,
// number parsing, case folding, searching and editing, and collation, where ZCollationTexts must
// agree with ZString::collate. The last test needs the library NkTestRes.dll at run time.
TEST(ZString, BuildsFromEveryTextForm) {
    EXPECT_EQ(ZString(L"abc"), L"abc");
    EXPECT_EQ(ZString("abc"), L"abc");
    EXPECT_EQ(ZString(std::wstring(L"abc")), L"abc");
    EXPECT_TRUE(ZString(static_cast<const wchar_t*>(nullptr)).isEmpty());
    EXPECT_TRUE(ZString(static_cast<const char*>(nullptr)).isEmpty());
    ZString copy(ZString(L"x"));
    copy = L"y";
    EXPECT_EQ(copy, L"y");
}

TEST(ZString, HoldsUtf16CodeUnits) {
    // A character beyond the BMP is a surrogate pair however it arrives.
    const std::wstring pair = {wchar_t(0xD83D), wchar_t(0xDE00)};
    EXPECT_EQ(ZString(L"\U0001F600"), pair);
    EXPECT_EQ(ZString("\xF0\x9F\x98\x80"), pair);
    ZString appended;
    // += splits a single element into its pair, while the inherited push_back would store it
    // whole.
    appended += wchar_t(0x1F600);
    EXPECT_EQ(appended, pair);
}

namespace {

// "a😀b" with the emoji as one 32-bit element, as the inherited members of std::wstring let in.
ZString withWideElement() {
    ZString text(L"a");
    // The result has three elements, against the four of kSurrogates. Using += here would split
    // the emoji and leave the tests below without a wide element to work on.
    text.push_back(wchar_t(0x1F600));
    text.append(L"b");
    return text;
}

// The same text with the emoji as its pair: 0x1F600 - 0x10000 = 0xF600, whose upper ten bits 0x3D
// give 0xD83D and whose lower ten bits 0x200 give 0xDE00.
const std::wstring kSurrogates = {L'a', wchar_t(0xD83D), wchar_t(0xDE00), L'b'};

// Reduces a comparison result to -1, 0 or 1, because two calls may express the same order with
// different magnitudes.
int sign(int value) {
    return (value > 0) - (value < 0);
}

}  // namespace

TEST(ZString, JoiningAndAppendingStoreTheAddedTextAsCodeUnits) {
    const ZString wide = withWideElement();
    const std::wstring expected = L"x" + kSurrogates;
    // A generic lambda keeps wstring and pointer arguments in their own type, so += is tried with
    // each of them. A ZString parameter would convert the text before += saw it.
    auto appended = [](auto text) {
        ZString out(L"x");
        out += text;
        return out;
    };
    const std::pair<const char*, ZString> cases[] = {
        {"ZString + ZString", ZString(L"x") + wide},
        {"ZString + std::wstring", ZString(L"x") + static_cast<const std::wstring&>(wide)},
        {"ZString + wchar_t*", ZString(L"x") + wide.c_str()},
        {"wchar_t* + ZString", L"x" + wide},
        {"+= std::wstring", appended(static_cast<const std::wstring&>(wide))},
        {"+= wchar_t*", appended(wide.c_str())},
    };
    // The cast compares the stored elements themselves. ZString's own == takes a whole 0x1F600 and
    // its pair as equal, so it would not notice an element that was left unsplit.
    for (const auto& [what, result] : cases)
        EXPECT_EQ(static_cast<const std::wstring&>(result), expected) << what;
    EXPECT_EQ(static_cast<const std::wstring&>(L"\U0001F600" + ZString(L"b")),
              (std::wstring{wchar_t(0xD83D), wchar_t(0xDE00), L'b'}));
    // Source and target are the same buffer here, so growing the target must not lose the text
    // still to be copied.
    ZString self(L"ab");
    self += self;
    EXPECT_EQ(self, L"abab");
}

TEST(ZString, AnElementAboveFFFFIsItsSurrogatePairInEveryConversion) {
    const ZString wide = withWideElement();
    EXPECT_EQ(wide.toUtf8(),
              "a\xF0\x9F\x98\x80"
              "b");
    EXPECT_EQ(wide.collate(ZString(kSurrogates)), 0);
    EXPECT_EQ(wide, ZString(kSurrogates));
    EXPECT_EQ(wide.compare(ZString(kSurrogates)), 0);
    // The map finds a key only when neither text is less than the other, so this checks operator<
    // as well as equality for the two forms.
    std::map<ZString, int> keyed{{ZString(kSurrogates), 1}};
    EXPECT_EQ(keyed.count(wide), 1u) << "the same key however it was built";
    ZString beyond(L"x");
    // 0x110000 is one past the last code point and has no surrogate pair, so it reads as U+FFFD,
    // which is EF BF BD in UTF-8.
    beyond.push_back(wchar_t(0x110000));
    EXPECT_EQ(beyond, L"x\uFFFD");
    EXPECT_EQ(beyond.toUtf8(), "x\xEF\xBF\xBD");
}

// Comparing against a raw literal must give the same answer as converting the literal first. The
// two could differ for U+FFFF against U+1F600: as 32-bit elements 0xFFFF is the smaller, but as
// code units it is greater than 0xD83D, the first half of the pair.
TEST(ZString, ComparisonWithAWideLiteralIsComparisonWithItsZString) {
    struct Case {
        const wchar_t* left;
        const wchar_t* right;
    };
    const Case cases[] = {
        {L"\U0001F600", L"\U0001F600"}, {L"\uFFFF", L"\U0001F600"}, {L"\U0001F600", L"\uFFFF"},
        {L"a", L"a\U0001F600"},         {L"\uE000", L"\U00010000"}, {L"same", L"same"},
    };
    for (const Case& c : cases) {
        const ZString left(c.left), right(c.right);
        SCOPED_TRACE(left.toUtf8() + " / " + right.toUtf8());
        EXPECT_EQ(left == c.right, left == right);
        EXPECT_EQ(c.right == left, right == left);
        EXPECT_EQ(left != c.right, left != right);
        EXPECT_EQ(left < c.right, left < right);
        EXPECT_EQ(c.left < right, left < right);
        EXPECT_EQ(left > c.right, left > right);
        EXPECT_EQ(left <= c.right, left <= right);
        EXPECT_EQ(left >= c.right, left >= right);
        EXPECT_EQ(sign(left.compare(c.right)), sign(left.compare(right)));
        // Both searches must agree on misses too: the text "a" does not contain the longer "a"
        // with the emoji, so both sides are npos there.
        EXPECT_EQ(left.find(c.right), left.find(right));
    }
    EXPECT_GT(ZString(L"\uFFFF"), L"\U0001F600") << "code units order them, not code points";
    EXPECT_EQ(ZString(L"x\U0001F600").find(L"\U0001F600"), 1u);
    // The constructor stored the emoji as two code units, so a search for the single wide
    // character has to look for the pair and report where its first half stands.
    EXPECT_EQ(ZString(L"x\U0001F600").find(wchar_t(0x1F600)), 1u);
}

TEST(ZString, Utf8RoundTripKeepsEveryValidText) {
    // The text mixes characters of one, two, three and four UTF-8 bytes, so each length is written
    // by toUtf8 and read back by fromUtf8.
    const ZString text(L"Gr\u00FC\u00DFe \u65E5\u672C \U0001F600 \u0000end");
    EXPECT_EQ(ZString::fromUtf8(text.toUtf8()), text);
}

// Each malformed sequence here gives one U+FFFD, however many bytes it has: F4 90 80 80 comes back
// as a single character.
TEST(ZString, InvalidUtf8BecomesReplacementCharacters) {
    struct Case {
        const char* bytes;
        std::wstring expected;
    };
    const Case cases[] = {
        {"a\x80z", L"a\uFFFDz"},          // lone continuation byte
        {"a\xC3", L"a\uFFFD"},            // truncated sequence at the end
        {"\xC0\x80", L"\uFFFD"},          // overlong NUL
        {"\xED\xA0\x80", L"\uFFFD"},      // encoded surrogate
        {"\xF4\x90\x80\x80", L"\uFFFD"},  // above U+10FFFF
        {"\xFF", L"\uFFFD"},
    };
    for (const Case& c : cases) EXPECT_EQ(ZString::fromUtf8(c.bytes), c.expected) << c.bytes;
}

// A byte that is not part of valid UTF-8 is carried as 0xDC00 plus its value, so E9 becomes 0xDCE9
// and toFileName can restore it. This goes byte by byte: ED A0 80 gives three elements here, where
// fromUtf8 gives one U+FFFD and loses the bytes.
TEST(ZString, FileNamesRoundTripByteForByte) {
    struct Case {
        std::string bytes;
        std::wstring text;
        std::wstring shown;  // in messages
    };
    const Case cases[] = {
        {"caf\xE9.xml", L"caf\xDCE9.xml", L"caf\\xE9.xml"},
        {"\xC3\xA9t\xC3", L"\u00E9t\xDCC3", L"\u00E9t\\xC3"},  // a truncated sequence
        {"\xE2\x82z", L"\xDCE2\xDC82z", L"\\xE2\\x82z"},
        {"\xED\xA0\x80", L"\xDCED\xDCA0\xDC80", L"\\xED\\xA0\\x80"},  // an encoded surrogate
        {"\xF0\x9F\x92\x80\xFF", L"\U0001F480\xDCFF", L"\U0001F480\\xFF"},
        {"plain/\u00FC", L"plain/\u00FC", L"plain/\u00FC"},
        {"a\\xE9", L"a\\xE9", L"a\\\\xE9"},  // a literal backslash, not a carried byte
    };
    for (const Case& c : cases) {
        const ZString name = ZString::fromFileName(c.bytes);
        EXPECT_EQ(name, c.text) << c.bytes;
        EXPECT_EQ(name.toFileName(), c.bytes);
        // A carried byte is shown as a backslash, x and two hex digits. A real backslash is
        // doubled, so a name that spells out \xE9 in plain characters still looks different from
        // one that carries the byte E9.
        EXPECT_EQ(name.withEscapedBytes(), c.shown) << c.bytes;
    }
    EXPECT_EQ(ZString::fromUtf8("caf\xE9"), L"caf\uFFFD") << "text is not a file name";
    ZString lone(L"x");
    // 0xDC10 would stand for the byte 0x10, which is valid UTF-8 by itself and needs no carrying.
    // It is therefore treated as an unpaired surrogate and written as U+FFFD.
    lone.push_back(wchar_t(0xDC10));  // carries no byte
    EXPECT_EQ(lone.toFileName(), "x\xEF\xBF\xBD");
}

TEST(ZString, UnpairedSurrogateBecomesReplacementInUtf8) {
    ZString lone;
    // push_back stores the high surrogate as it stands. The x after it is no low half, so toUtf8
    // replaces the surrogate alone and still writes the x.
    lone.push_back(wchar_t(0xD800));
    lone.push_back(L'x');
    EXPECT_EQ(lone.toUtf8(), "\xEF\xBF\xBDx");
}

TEST(ZString, GetAcceptsOnlyUnsigned32BitDecimals) {
    struct Case {
        const wchar_t* text;
        bool ok;
        unsigned value;
    };
    // 4294967295 is 2^32 - 1, the largest value accepted; the next number must fail and not wrap
    // round to 0. The twenty-digit text would overflow even a 64-bit sum.
    const Case cases[] = {
        {L"0", true, 0},
        {L"007", true, 7},
        {L"4294967295", true, 4294967295u},
        {L"4294967296", false, 0},
        {L"", false, 0},
        {L"-1", false, 0},
        {L"+1", false, 0},
        {L" 1", false, 0},
        {L"1 ", false, 0},
        {L"12a", false, 0},
        {L"99999999999999999999", false, 0},
    };
    for (const Case& c : cases) {
        // A value that no case expects, so that a failed get can be seen to leave its output
        // untouched.
        unsigned value = 12345;
        EXPECT_EQ(ZString(c.text).get(value), c.ok) << ZString(c.text).toUtf8();
        EXPECT_EQ(value, c.ok ? c.value : 12345u) << ZString(c.text).toUtf8();
    }
    ZString text;
    // The top bit is set, so formatting the value as a signed number would give -1.
    text.set(4294967295u);
    EXPECT_EQ(text, L"4294967295");
}

TEST(ZString, CaseInsensitiveComparisonFoldsUnicode) {
    EXPECT_EQ(ZString(L"_on_").compareNoCase(L"_ON_"), 0);
    EXPECT_EQ(ZString(L"\u00C4rger").compareNoCase(L"\u00E4RGER"), 0);
    // Folding comes before ordering: by plain code units a (0x61) follows A (0x41), and abc would
    // be the greater text.
    EXPECT_LT(ZString(L"abc").compareNoCase(L"ABD"), 0);
    // When the shorter text matches the start of the longer one, the longer one is greater.
    EXPECT_GT(ZString(L"abcd").compareNoCase(L"ABC"), 0);
    EXPECT_NE(ZString(L"ON").compareNoCase(L"_ON_"), 0);
}

// ASCII folds without ICU: every pair of these code points (all of ASCII, and those beyond it that
// fold into it, next to it or across the surrogates) compares as ICU's simple folding orders them.
TEST(ZString, CaseInsensitiveComparisonOfAsciiAgreesWithUnicodeFolding) {
    std::vector<char32_t> points;
    for (char32_t cp = 0x01; cp < 0x80; ++cp) points.push_back(cp);
    // U+017F folds to s and U+212A to k, so a shortcut that handles only ASCII bytes would get
    // these wrong against ASCII letters. U+10400 folds to U+10428, and both take two code units.
    for (char32_t cp : {0x80, 0xB5, 0xC0, 0xC4, 0xDF, 0xE0, 0xE4, 0xFF, 0x130, 0x131, 0x17F, 0x212A,
                        0x212B, 0xFFFD, 0x10400, 0x10428})
        points.push_back(cp);
    auto sign = [](long long difference) { return (difference > 0) - (difference < 0); };
    for (char32_t a : points) {
        for (char32_t b : points) {
            // The neighbours differ only in case, so the character in the middle alone decides the
            // result.
            ZString left = ZString(L"x") + ZString(std::wstring(1, wchar_t(a))) + L"y";
            ZString right = ZString(L"X") + ZString(std::wstring(1, wchar_t(b))) + L"Y";
            // Folded code points set the order here, unlike operator<, which goes by code units:
            // U+FFFD must come before U+10400 although that one begins with the unit 0xD801.
            long long expected =
                static_cast<long long>(u_foldCase(UChar32(a), U_FOLD_CASE_DEFAULT)) -
                u_foldCase(UChar32(b), U_FOLD_CASE_DEFAULT);
            // The list has 143 points and so 20449 pairs; ASSERT ends the test at the first wrong
            // one.
            ASSERT_EQ(sign(left.compareNoCase(right)), sign(expected))
                << std::hex << "U+" << unsigned(a) << " against U+" << unsigned(b);
        }
    }
}

TEST(ZString, FindIgnoreCase) {
    const ZString path(L"C:\\Projects\\Bridge.prj");
    EXPECT_EQ(path.find_ignoreCase(L"c:\\projects"), 0u);
    // "C:\" has 3 characters, "Projects" 8 and the next backslash 1, so the file name starts at
    // 12.
    EXPECT_EQ(path.find_ignoreCase(L"BRIDGE"), 12u);
    EXPECT_EQ(path.find_ignoreCase(L"tunnel"), ZString::npos);
    EXPECT_EQ(path.find_ignoreCase(L""), 0u);
}

// The first flag limits the work to the first match, the second ignores case. The return value is
// the number of replacements, 0 when nothing matched.
TEST(ZString, ReplaceSubstrHonoursBothFlags) {
    ZString all(L"a.chm.CHM.chm");
    EXPECT_EQ(all.replaceSubstr(L".chm", L"", false, true), 3u);
    EXPECT_EQ(all, L"a");

    ZString first(L"XGedStartInteractionAction /Name:XGedStartInteractionAction");
    EXPECT_EQ(first.replaceSubstr(L"XGedStartInteractionAction", L"", true, false), 1u);
    EXPECT_EQ(first, L" /Name:XGedStartInteractionAction");

    ZString exact(L"xgedstart");
    EXPECT_EQ(exact.replaceSubstr(L"XGedStart", L"", true, false), 0u);
    // The search goes on behind the inserted text. Looking at it again would find a new a each
    // time and never end.
    ZString growing(L"aa");
    EXPECT_EQ(growing.replaceSubstr(L"a", L"aa", false, false), 2u);
    EXPECT_EQ(growing, L"aaaa");
}

TEST(ZString, TrimAndMid) {
    // U+3000, the ideographic space, counts as white space like the tab and the line break.
    ZString text(L" \t\u3000 Files \n");
    EXPECT_EQ(ZString(text).trimLeft(), L"Files \n");
    EXPECT_EQ(ZString(text).trimRight(), L" \t\u3000 Files");
    EXPECT_EQ(ZString(L"abcdef").mid(4, 2), L"ef");
    // mid cuts the count at the end of the text, and a start beyond the end gives an empty text
    // where std::wstring::substr would throw.
    EXPECT_EQ(ZString(L"abcdef").mid(5, 2), L"f");
    EXPECT_EQ(ZString(L"abcdef").mid(9, 2), L"");
}

TEST(ZString, OrdersByCodeUnitAndConcatenates) {
    std::map<ZString, int> ordered{{L"b", 1}, {L"B", 2}, {L"a", 3}};
    // B is 0x42 and comes before a, 0x61, so capitals lead whatever the alphabet says.
    EXPECT_EQ(ordered.begin()->first, L"B");
    ZString joined = ZString(L"STATION") + L"." + ZString(L"SYSTEM");
    joined += L".Menus";
    EXPECT_EQ(joined, L"STATION.SYSTEM.Menus");
}

TEST(ZString, CollatesInTheUsersLocale) {
    // Collation puts letters before their case variants and ignores the code-unit order.
    EXPECT_LT(ZString(L"apple").collate(L"Banana"), 0);
    EXPECT_GT(ZString(L"banana").collate(L"Apple"), 0);
    EXPECT_EQ(ZString(L"same").collate(L"same"), 0);
}

// Texts converted once for a sort come in the order their texts collate in, across case,
// accents, digits, the empty text and a character beyond the BMP, whether held as one element or
// as its pair.
TEST(ZString, CollationTextsSortAsTheirTexts) {
    ZString wide(L"x"), longWide(L"Werkzeugleiste ");
    wide.push_back(wchar_t(0x1F600));
    // One above 0xFFFF among the first eight of a longer text, as a vector step reads them.
    longWide.insert(2, 1, wchar_t(0x1F600));
    // U+F600 equals the lower 16 bits of 0x1F600, so a step that cut the wide element to 16 bits
    // would confuse these neighbours. The repeated "same" checks that equal texts keep separate
    // indices.
    const ZString texts[] = {longWide,
                             L"xa",
                             L"We\U0001F600rkzeugleiste ",
                             L"We\uF600rkzeugleiste ",
                             L"same",
                             L"",
                             L"apple",
                             L"Apple",
                             L"\u00C4pfel",
                             L"x",
                             L"banana",
                             L"10",
                             L"9",
                             L"x\xD83D\xDE00",
                             wide,
                             L"B",
                             L"same",
                             L"x\uF600"};
    ZCollationTexts collation;
    for (const ZString& text : texts) collation.add(text);
    // indexAt is asked after the sort and gives, for a place in the sorted order, the number of
    // the text in the order of the add calls.
    collation.sort();
    std::vector<std::uint32_t> order;
    for (std::size_t place = 0; place < collation.size(); ++place)
        order.push_back(collation.indexAt(place));
    ASSERT_EQ(order.size(), std::size(texts));
    // Sorted by value, the indices must be exactly 0 to size - 1, which rules out both a lost and
    // a repeated text.
    std::vector<std::uint32_t> each(order);
    std::sort(each.begin(), each.end());
    for (std::uint32_t i = 0; i < each.size(); ++i) ASSERT_EQ(each[i], i) << "each text once";
    // Every pair is compared, not just neighbours. The result may be 0, since some texts collate
    // equal, such as the emoji text in its two forms, and their mutual order is left open.
    for (std::size_t i = 0; i < order.size(); ++i)
        for (std::size_t j = i + 1; j < order.size(); ++j)
            EXPECT_LE(texts[order[i]].collate(texts[order[j]]), 0)
                << texts[order[i]].toUtf8() << " before " << texts[order[j]].toUtf8();
}

TEST(ZString, LoadsOnlyStringsThatHaveText) {
    HINSTANCE strings = LoadLibraryW(L"NkTestRes.dll");
    ASSERT_NE(strings, nullptr);
    ZString text(L"before");
    EXPECT_TRUE(text.loadResString(1, strings));
    EXPECT_EQ(text, L"Test category");
    // Filled again so that the failed load can be seen to empty the text and not leave the old
    // one.
    text = L"before";
    EXPECT_FALSE(text.loadResString(2, strings)) << "a string of length 0 is missing";
    EXPECT_TRUE(text.isEmpty());
    EXPECT_FALSE(ZString(L"x").loadResString(1, nullptr));
    FreeLibrary(strings);
}
