// The MFC classes: CString, CArray and CMenu.
#include <gtest/gtest.h>

#include "Afx.h"

// Exercises the string, array and menu classes through small objects local to each test, so the
// tests share no state and can run in any order. Misuse such as a bad index or creating a menu
// twice is expected to throw std::logic_error. The string tests separate stored length from
// compared text, since an embedded NUL counts in the first but ends the second. The last one
// checks that the ways of filling a string agree on how they store characters above U+FFFF.
TEST(CString, BuffersFormatAndSearch) {
    CString text;
    wchar_t* buffer = text.GetBufferSetLength(5);
    wcscpy(buffer, L"ab");
    // Without an argument the length is measured up to the NUL, so it becomes 2 although the
    // buffer was set to 5.
    text.ReleaseBuffer();
    EXPECT_EQ(text.GetLength(), 2);

    CString withNul(L"a\0b", 3);
    EXPECT_EQ(withNul.GetLength(), 3);

    CString formatted;
    formatted.Format(L"HelpFile: \t%s\nHelp ID: \t%x\nItemText: \t\"%s\"", L"Main.chm", 0x1f,
                     L"OK");
    EXPECT_EQ(formatted, L"HelpFile: \tMain.chm\nHelp ID: \t1f\nItemText: \t\"OK\"");
    // The width pads "ab" with two spaces on the right, and %% takes no argument.
    formatted.Format(L"%-4s|%c|%%", L"ab", L'z');
    EXPECT_EQ(formatted, L"ab  |z|%");

    CString spaced(L" \t Category \r\n");
    EXPECT_EQ(CString(spaced).Trim(), L"Category");
    EXPECT_EQ(CString(L"Name /Param").Find(L'/'), 5);
    // Two characters remain from index 1, so the count of 5 is cut to 2.
    EXPECT_EQ(CString(L"abc").Mid(1, 5), L"bc");
    EXPECT_LT(CString(L"B").Compare(L"a"), 0) << "ordinal, capitals first";
    EXPECT_EQ(CString(L"Edit").CompareNoCase(L"EDIT"), 0);
    EXPECT_THROW(CString(L"ab").GetAt(2), std::logic_error);
}

TEST(CString, ComparisonStopsAtTheFirstNul) {
    const CString withNul(L"a\0b", 3), otherTail(L"a\0c", 3), plain(L"a"), upper(L"A\0z", 3);
    EXPECT_EQ(withNul.Compare(L"a"), 0);
    EXPECT_EQ(withNul.Compare(plain), 0);
    EXPECT_EQ(upper.CompareNoCase(L"a"), 0);
    EXPECT_EQ(withNul.CompareNoCase(otherTail), 0);
    // Only "a" takes part on the left, and a prefix sorts before the longer text.
    EXPECT_LT(withNul.Compare(L"ab"), 0);
    EXPECT_TRUE(withNul == otherTail);
    EXPECT_TRUE(withNul == L"a");
    EXPECT_TRUE(L"a" == withNul);
    EXPECT_FALSE(withNul != plain);
    EXPECT_FALSE(withNul != L"a");
    EXPECT_FALSE(withNul < plain);
    EXPECT_FALSE(plain < withNul);
    EXPECT_TRUE(withNul < CString(L"b"));
}

TEST(CArray, GrowsAndRefusesBadIndexes) {
    CStringArray names;
    names.SetAtGrow(names.GetSize(), L"first");
    // The size is 1 here, so writing index 2 grows the array to 3 and leaves an empty string at
    // index 1.
    names.SetAtGrow(2, L"third");
    EXPECT_EQ(names.GetSize(), 3);
    EXPECT_TRUE(names[1].IsEmpty());
    // The -1 keeps the growth step as it is.
    names.SetSize(0, -1);
    EXPECT_TRUE(names.IsEmpty());
    CUIntArray ids;
    EXPECT_EQ(ids.Add(7), 0);
    EXPECT_THROW(ids.GetAt(1), std::logic_error);
    EXPECT_THROW(ids.SetAt(-1, 0), std::logic_error);
}

TEST(CMenu, OwnsItsMenu) {
    // Declared outside the block so that the handle can still be tested once the CMenu is gone.
    HMENU handle;
    {
        CMenu menu;
        ASSERT_TRUE(menu.CreateMenu());
        handle = menu.m_hMenu;
        menu.AppendMenu(MF_STRING, 5, L"Five");
        EXPECT_EQ(menu.GetMenuItemCount(), 1u);
        CString text;
        EXPECT_EQ(menu.GetMenuString(5, text, MF_BYCOMMAND), 4);
        EXPECT_EQ(text, L"Five");
        EXPECT_THROW(menu.CreateMenu(), std::logic_error);
    }
    EXPECT_FALSE(IsMenu(handle));
}

TEST(CString, HoldsACharacterAboveU_FFFFAsItsSurrogatePair) {
    // Expected units for U+1F600: 0x1F600 - 0x10000 = 0xF600, whose upper ten bits 0x3D give
    // 0xD83D and whose lower ten bits 0x200 give 0xDE00.
    const std::wstring pair{L'a', wchar_t(0xD83D), wchar_t(0xDE00)};
    const wchar_t* wide = L"a\U0001F600";
    CString assigned, appended(L"a"), appendedCharacter(L"a"), formatted;
    assigned = wide;
    appended += L"\U0001F600";
    appendedCharacter += L'\U0001F600';
    formatted.Format(L"%s", wide);
    struct Case {
        const char* way;
        CString text;
        std::wstring units;
    };
    // The length of 2 counts elements of the source, where the character is a single wchar_t, yet
    // three units are stored. The substr(1) drops the leading "a". A value above U+10FFFF has no
    // surrogate pair and becomes U+FFFD.
    const Case cases[] = {
        {"constructed", CString(wide), pair},
        {"constructed with a length", CString(wide, 2), pair},
        {"repeated", CString(L'\U0001F600', 2), pair.substr(1) + pair.substr(1)},
        {"assigned", assigned, pair},
        {"appended", appended, pair},
        {"appended a character", appendedCharacter, pair},
        {"joined", L"a" + CString(L"\U0001F600"), pair},
        {"formatted", formatted, pair},
        {"beyond U+10FFFF", CString(std::wstring{wchar_t(0x110000)}.c_str()), L"\uFFFD"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.text.str(), c.units) << c.way;
}
