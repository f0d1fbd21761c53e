// The conversions between ZString and the GUI's CString and wide buffers.
#include <gtest/gtest.h>

#include "NkStringConversion.h"

// Checks that text passes between ZString and CString in both directions, and into a caller's
// buffer of a given size, with the cut at a NUL, the surrogate pairs and the terminator in their
// places.
TEST(Conversion, EmptyNulAndNonLatinTexts) {
    EXPECT_TRUE(convZStringToGuiString(ZString()).IsEmpty());
    ZString withNul(std::wstring(L"ab\0cd", 5));
    // The ZString holds five elements, but the conversion stops at the NUL and drops "cd".
    EXPECT_EQ(convZStringToGuiString(withNul), L"ab");

    ZString text = ZString(L"\u65E5\u672C \u00FC ") + ZString(L"\U0001F600");
    CString gui;
    convZStringToGuiString(text, gui);
    EXPECT_EQ(gui.GetLength(), static_cast<int>(text.size()));
    EXPECT_EQ(convGuiStringToZString(gui.GetString()), text);
    ZString back;
    convGuiStringToZString(gui.GetString(), back);
    EXPECT_EQ(back, text);
    EXPECT_TRUE(convGuiStringToZString(nullptr).isEmpty());

    ZString wide(L"a");
    wide.push_back(wchar_t(0x1F600));  // one element, as std::wstring's members let it in
    EXPECT_EQ(convZStringToGuiString(wide).str(),
              (std::wstring{L'a', wchar_t(0xD83D), wchar_t(0xDE00)}));
}

TEST(Conversion, BufferFormPassesTheSize) {
    struct Case {
        int size;
        std::wstring expected;
    };
    // The size counts the terminator: 4 just fits "abc", 3 leaves room for "ab", and 1 for the
    // terminator alone.
    const Case cases[] = {{1, L""}, {4, L"abc"}, {9, L"abc"}, {3, L"ab"}};
    for (const Case& c : cases) {
        wchar_t buffer[10] = {L'#', L'#', L'#', L'#', L'#', L'#', L'#', L'#', L'#', L'#'};
        convZStringToGuiString(L"abc", buffer, c.size);
        EXPECT_EQ(std::wstring(buffer), c.expected) << c.size;
    }
    // Without room for a terminator nothing is written at all.
    for (int size : {0, -1}) {
        wchar_t untouched[2] = {L'#', L'#'};
        convZStringToGuiString(L"abc", untouched, size);
        EXPECT_EQ(untouched[0], L'#') << size;
    }
}
