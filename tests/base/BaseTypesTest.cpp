// The base types beside ZString: tokenizer, converter, context, trace switches, trace sink,
// multi-language texts and the base directory.
#include <gtest/gtest.h>

#include <vector>

#include "ZAssertAndTrace.h"
#include "ZBaseException.h"
#include "ZContext.h"
#include "ZMultiLangString.h"
#include "ZOrbPath.h"
#include "ZStringTokenizer.h"
#include "ZTraceState.h"
#include "ZUnicodeConverter.h"

namespace {

// The tokens are collected with first and next, and their number is then compared with
// getTokenCount, so each call checks the two ways against each other.
std::vector<ZString> tokens(const ZString& text, const ZString& separators) {
    ZStringTokenizer tokenizer(text, separators);
    std::vector<ZString> all;
    ZString token;
    for (bool more = tokenizer.first(token); more; more = tokenizer.next(token))
        all.push_back(token);
    EXPECT_EQ(all.size(), tokenizer.getTokenCount()) << text.toUtf8();
    return all;
}

class TraceCapture {
  public:
    TraceCapture()
        : m_previous(
              ZAssertAndTrace::setSink([this](const ZTraceRecord& r) { records.push_back(r); })) {}
    // Without putting the old sink back, the next report would call into an object that is gone.
    ~TraceCapture() { ZAssertAndTrace::setSink(m_previous); }
    std::vector<ZTraceRecord> records;

  private:
    // Declared after records on purpose of order: members are built in this sequence, so the list
    // already exists when the sink is installed.
    ZAssertAndTrace::Sink m_previous;
};

}  // namespace

TEST(ZStringTokenizer, YieldsEmptyTokens) {
    using V = std::vector<ZString>;
    EXPECT_EQ(tokens(L"P$A$B", L"$"), (V{L"P", L"A", L"B"}));
    // Each separator ends a token, so two separators give three tokens, the middle one empty. A
    // separator at the end gives an empty last token.
    EXPECT_EQ(tokens(L"P$$A", L"$"), (V{L"P", L"", L"A"}));
    EXPECT_EQ(tokens(L"Edit;", L";"), (V{L"Edit", L""}));
    EXPECT_EQ(tokens(L"Manual.chm::/a.htm", L":"), (V{L"Manual.chm", L"", L"/a.htm"}));
    EXPECT_EQ(tokens(L"alone", L";"), (V{L"alone"}));
    // The empty text is the exception to the count of separators plus one: it has no token, not
    // one empty token.
    EXPECT_EQ(tokens(L"", L";"), V{});
}

TEST(ZStringTokenizer, LastAndNextAfterTheEnd) {
    ZStringTokenizer tokenizer(L"a;b;c", L";");
    ZString token = L"keep";
    EXPECT_TRUE(tokenizer.last(token));
    EXPECT_EQ(token, L"c");
    // last() also moves the position to the end, so next() finds nothing more. A failed call
    // leaves the token as it was, here still c.
    EXPECT_FALSE(tokenizer.next(token));
    EXPECT_EQ(token, L"c");
    ZStringTokenizer empty(L"", L";");
    EXPECT_FALSE(empty.first(token));
    EXPECT_FALSE(empty.last(token));
}

TEST(ZUnicodeConverter, WritesAtMostSizeCharacters) {
    ZString out = L"old";
    ZUnicodeConverter::convGuiStringToZString(nullptr, out);
    // A null source counts as an empty text and clears the old contents of the target.
    EXPECT_TRUE(out.isEmpty());

    struct Case {
        unsigned size;
        std::wstring expected;
    };
    // The size includes the terminating zero: size 3 leaves room for ab, size 4 for all of abc,
    // and size 1 for the terminator alone.
    for (const Case& c : {Case{1, L""}, Case{3, L"ab"}, Case{4, L"abc"}, Case{9, L"abc"}}) {
        wchar_t buffer[10];
        // The filler shows any write beyond the given size. The buffer has ten elements so that
        // index 9 exists for the largest size.
        std::fill(std::begin(buffer), std::end(buffer), L'#');
        ZUnicodeConverter::convZStringToGuiString(L"abc", buffer, c.size);
        EXPECT_EQ(std::wstring(buffer), c.expected);
        EXPECT_EQ(buffer[c.size], L'#') << "wrote past size " << c.size;
    }
    wchar_t untouched = L'#';
    // With size 0 not even the terminator is written, so the caller must not take the buffer for a
    // finished string.
    ZUnicodeConverter::convZStringToGuiString(L"abc", &untouched, 0);
    EXPECT_EQ(untouched, L'#');
}

TEST(ZUnicodeConverter, WritesAnElementAboveFFFFAsItsSurrogatePair) {
    ZString wide(L"a");
    wide.push_back(wchar_t(0x1F600));
    struct Case {
        unsigned size;
        std::wstring expected;
    };
    // 0x1F600 less 0x10000 is 0xF600; its upper ten bits, 0x3D, give 0xD83D and its lower ten,
    // 0x200, give 0xDE00. With size 3 there is room for a, the first half and the terminator.
    const Case cases[] = {
        {9, {L'a', wchar_t(0xD83D), wchar_t(0xDE00)}},
        {3, {L'a', wchar_t(0xD83D)}},  // cut as the pair itself would be
    };
    for (const Case& c : cases) {
        wchar_t buffer[10];
        std::fill(std::begin(buffer), std::end(buffer), L'#');
        ZUnicodeConverter::convZStringToGuiString(wide, buffer, c.size);
        EXPECT_EQ(std::wstring(buffer), c.expected) << c.size;
        EXPECT_EQ(buffer[c.size], L'#') << "wrote past size " << c.size;
    }
}

TEST(ZContext, KeepsNamedTextsInOrder) {
    ZContext context;
    EXPECT_TRUE(context.addParameter(L"MenuAction", L"File"));
    context.set(L"Other", L"1");
    // Setting a name again replaces its value in place, so the count stays 2 and Other keeps index
    // 1.
    context.set(L"MenuAction", L"Edit");
    EXPECT_EQ(context.getParameterCount(), 2u);
    // The ZString is spelled out to choose the look-up by name; the unsigned argument further down
    // chooses the one by index.
    EXPECT_EQ(context.getParameter(ZString(L"MenuAction")), L"Edit");
    EXPECT_EQ(context.getParameterName(1), L"Other");
    EXPECT_EQ(context.getParameter(1u), L"1");
    EXPECT_TRUE(context.getParameter(ZString(L"missing")).isEmpty());
    // An index beyond the end gives an empty text instead of an error, just as a missing name
    // does.
    EXPECT_TRUE(context.getParameterName(5).isEmpty());
}

TEST(ZTraceState, TurnedOnByNameBeforeAndAfterConstruction) {
    // The state is kept by name, so it can be set before a switch of that name exists and is
    // picked up when one is built.
    ZTraceState::setState(L"EarlySwitch", true);
    ZTraceState early(L"EarlySwitch");
    EXPECT_TRUE(early.isOn());
    ZTraceState late(L"LateSwitch");
    EXPECT_FALSE(late.isOn());
    // A switch that already exists follows the change too; without a setting it starts off.
    ZTraceState::setState(L"LateSwitch", true);
    EXPECT_TRUE(late.isOn());
    EXPECT_TRUE(ZTraceState::exists(L"LateSwitch"));
    ZTraceState::setState(L"EarlySwitch", false);
    EXPECT_FALSE(early.isOn());
}

TEST(ZAssertAndTrace, ReportsGoToTheSink) {
    TraceCapture trace;
    // A failed assertion is reported and execution goes on, which the later records depend on. The
    // text repeats the condition as written in the source.
    ZASSERT(1 + 1 == 3);
    ZAssertAndTrace(".\\Module.cpp", 139).outputDbgFormString(L"Laden %s ging schief");
    ZBaseException error(L"store failed");
    error.fixMessage();
    ASSERT_EQ(trace.records.size(), 3u);
    EXPECT_EQ(trace.records[0].kind, ZTraceRecord::Kind::Assertion);
    EXPECT_EQ(trace.records[0].text, L"ZASSERT (1 + 1 == 3) failed");
    // The placeholder stays in the text untouched; the call does no formatting.
    EXPECT_EQ(trace.records[1].text, L"Laden %s ging schief");
    EXPECT_EQ(trace.records[1].file, ".\\Module.cpp");
    EXPECT_EQ(trace.records[1].line, 139);
    EXPECT_EQ(trace.records[2].kind, ZTraceRecord::Kind::Exception);
    EXPECT_TRUE(error.isFixed());
    EXPECT_STREQ(error.what(), "store failed");
}

TEST(ZMultiLangString, LoadsThroughTheModuleResolver) {
    ZMultiLangString::ModuleResolver previous =
        ZMultiLangString::setModuleResolver([](const ZString&) { return nullptr; });
    ZMultiLangString text(1);
    EXPECT_FALSE(text.addResString(7, L"NKTools", true));
    // The entry stays although loading failed: id and module name are kept, only the text is
    // empty, and a copy takes them over.
    EXPECT_EQ(text.getCount(), 1u);
    EXPECT_EQ(text.getResId(0), 7u);
    EXPECT_EQ(text.getModuleName(0), L"NKTools");
    EXPECT_TRUE(text.getText().isEmpty());
    ZMultiLangString copy(text);
    EXPECT_EQ(copy.getResId(0), 7u);
    ZMultiLangString::setModuleResolver(previous);
}

TEST(OrbPath, SetByTheHostWithoutTrailingSeparator) {
    // Both separators at the end are removed, so callers can append a separator and a name without
    // doubling it.
    setOrbPath(L"/opt/app//");
    EXPECT_EQ(getOrbPath(true), L"/opt/app");
    EXPECT_FALSE(getOrbPath(false).isEmpty());
}
