// NkResourceSW: nesting, switching by file name, copies and assignment.
#include <gtest/gtest.h>

#include "Afx.h"
#include "NkResourceSW.h"

namespace {

// Watches the module state's current resource handle, which an NkResourceSW replaces while it
// lives and puts back when it ends. The fixture starts from the made-up handle 0x100, so a
// complete unwinding shows as that value. For switches by file name, loaded() tells whether the
// library is still in the process.
HINSTANCE current() {
    return AfxGetModuleState()->m_hCurrentResourceHandle;
}
// These handles are compared and put back but not used to load resources, so plain numbers do.
HINSTANCE fake(std::uintptr_t n) {
    return reinterpret_cast<HINSTANCE>(n);
}
bool loaded() {
    return GetModuleHandleW(L"NkTestRes.dll") != nullptr;
}

class ResourceSwitch : public ::testing::Test {
  protected:
    void SetUp() override { AfxGetModuleState()->m_hCurrentResourceHandle = fake(0x100); }
};

}  // namespace

TEST_F(ResourceSwitch, NestedSwitchesRestoreInReverse) {
    {
        NkResourceSW outer(fake(0x200));
        EXPECT_EQ(current(), fake(0x200));
        {
            NkResourceSW inner(static_cast<void*>(fake(0x300)));
            EXPECT_EQ(current(), fake(0x300));
            NkResourceSW none(static_cast<HINSTANCE>(nullptr));
            // A null handle is a switch like the others, not a request to leave the handle alone.
            EXPECT_EQ(current(), nullptr);
        }
        EXPECT_EQ(current(), fake(0x200));
    }
    EXPECT_EQ(current(), fake(0x100));
}

TEST_F(ResourceSwitch, ByFileNameLoadsAndFreesAfterRestoring) {
    {
        NkResourceSW strings(ZString(L"NkTestRes.dll"));
        ASSERT_TRUE(loaded());
        EXPECT_EQ(current(), GetModuleHandleW(L"NkTestRes.dll"));
        CString text;
        EXPECT_TRUE(text.LoadString(1));
        EXPECT_EQ(text, L"Test category");
    }
    EXPECT_EQ(current(), fake(0x100));
    EXPECT_FALSE(loaded());
    {
        NkResourceSW missing(ZString(L"Missing.dll"));
        // A file that cannot be loaded switches to null, and its end restores the handle all the
        // same.
        EXPECT_EQ(current(), nullptr);
    }
    EXPECT_EQ(current(), fake(0x100));
}

TEST_F(ResourceSwitch, CopiesFreeTheLibraryOnceWhicheverEndsFirst) {
    for (bool copyEndsFirst : {true, false}) {
        auto original = std::make_unique<NkResourceSW>(ZString(L"NkTestRes.dll"));
        auto copy = std::make_unique<NkResourceSW>(*original);
        (copyEndsFirst ? copy : original).reset();
        EXPECT_TRUE(loaded()) << "the other copy still holds it";
        // The first end already restores the handle, though the library stays until the second.
        EXPECT_EQ(current(), fake(0x100));
        (copyEndsFirst ? original : copy).reset();
        EXPECT_FALSE(loaded());
        EXPECT_EQ(current(), fake(0x100));
    }
}

TEST_F(ResourceSwitch, AssignmentEndsTheSwitchItHeld) {
    {
        NkResourceSW strings(ZString(L"NkTestRes.dll"));
        NkResourceSW other(fake(0x400));
        EXPECT_EQ(current(), fake(0x400));
        other = strings;
        // other began while the library was current, so ending its switch to 0x400 brings the
        // library's handle back.
        EXPECT_EQ(current(), GetModuleHandleW(L"NkTestRes.dll")) << "other's switch ended";
        EXPECT_TRUE(loaded());
    }
    EXPECT_FALSE(loaded());
    EXPECT_EQ(current(), fake(0x100));
}

TEST_F(ResourceSwitch, AssignmentFreesTheLibraryOfTheSwitchItEnded) {
    NkResourceSW other(fake(0x400));
    {
        NkResourceSW strings(ZString(L"NkTestRes.dll"));
        ASSERT_TRUE(loaded());
        strings = other;
        EXPECT_FALSE(loaded()) << "no longer held by anyone";
    }
    // strings now holds a copy of other's switch, whose earlier handle was 0x100, so its end
    // restores that although other still lives.
    EXPECT_EQ(current(), fake(0x100));
}
