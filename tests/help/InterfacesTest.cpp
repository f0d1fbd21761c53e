// The library's registered interfaces: their registrations, the menu conditions and their deletion,
// and the calling context's view.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <set>

#include "AfInterfaceRegistrator.h"
#include "Afx.h"
#include "INkEnableDisableMenue.h"
#include "NkCallingContext.h"

// Every deletion in this program is noted, so that a test sees whether an object was deleted.
// The whole family of the global operators is replaced, so that every allocation and release
// meets the same pair of malloc and free. None is inlined: a checker that puts its own operators
// in place of these must see every call.
#define NOINLINE __attribute__((noinline))

namespace {
std::set<void*>& deleted() {
    static std::set<void*> addresses;
    return addresses;
}
bool g_noting = false;

void* allocate(std::size_t size) noexcept {
    return std::malloc(size ? size : 1);
}

void release(void* memory) noexcept {
    if (g_noting && memory) {
        g_noting = false;
        deleted().insert(memory);
        g_noting = true;
    }
    std::free(memory);
}
}  // namespace

NOINLINE void* operator new(std::size_t size) {
    if (void* memory = allocate(size)) return memory;
    throw std::bad_alloc();
}
NOINLINE void* operator new[](std::size_t size) {
    return operator new(size);
}
NOINLINE void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return allocate(size);
}
NOINLINE void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return allocate(size);
}
NOINLINE void operator delete(void* memory) noexcept {
    release(memory);
}
NOINLINE void operator delete[](void* memory) noexcept {
    release(memory);
}
NOINLINE void operator delete(void* memory, std::size_t) noexcept {
    release(memory);
}
NOINLINE void operator delete[](void* memory, std::size_t) noexcept {
    release(memory);
}
NOINLINE void operator delete(void* memory, const std::nothrow_t&) noexcept {
    release(memory);
}
NOINLINE void operator delete[](void* memory, const std::nothrow_t&) noexcept {
    release(memory);
}

namespace {

// False when a memory checker has put its own operators in place of these.
bool deletionsNoted() {
    // Called through pointers, as other modules call them, so that no inlined copy answers.
    void* (*volatile allocation)(std::size_t) = &::operator new;
    void (*volatile deallocation)(void*) noexcept = &::operator delete;
    void* probe = allocation(1);
    deleted().clear();
    g_noting = true;
    deallocation(probe);
    g_noting = false;
    return deleted().count(probe) == 1;
}

const wchar_t* const kConditions[] = {
    L"None:INkEnableDisableMenue",
    L"NkIsViewOpenCondition:INkEnableDisableMenue",
};

INkEnableDisableMenue* condition(const wchar_t* name) {
    return static_cast<INkEnableDisableMenue*>(AfInterfaceRegistry::createInterface(name));
}

bool isEnabled(const wchar_t* name) {
    INkEnableDisableMenue* made = condition(name);
    bool enabled = made->isEnabled();
    made->release();
    return enabled;
}

}  // namespace

TEST(Registrations, TheLibrarysInterfacesAreOfKind20AndModuleNKToolsWithoutFlags) {
    for (const wchar_t* name : {kConditions[0], kConditions[1], L"INKCallHelp"}) {
        const AfInterfaceRegistry::Entry* entry = AfInterfaceRegistry::find(name);
        ASSERT_NE(entry, nullptr) << ZString(name).toUtf8();
        EXPECT_EQ(entry->kind, 20) << ZString(name).toUtf8();
        EXPECT_EQ(entry->moduleName, L"NKTools") << ZString(name).toUtf8();
        EXPECT_EQ(entry->flags, 0) << ZString(name).toUtf8();
    }
}

TEST(Conditions, ReleaseAndDestroyDeleteTheObject) {
    if (!deletionsNoted()) GTEST_SKIP() << "another allocator is in place (a memory checker)";
    for (const wchar_t* name : kConditions) {
        SCOPED_TRACE(ZString(name).toUtf8());
        for (bool viaRelease : {true, false}) {
            INkEnableDisableMenue* made = condition(name);
            ASSERT_NE(made, nullptr);
            void* object = dynamic_cast<void*>(made);
            deleted().clear();
            g_noting = true;
            if (viaRelease)
                made->release();
            else
                made->destroy();
            g_noting = false;
            EXPECT_EQ(deleted().count(object), 1u) << (viaRelease ? "release" : "destroy");
        }
    }
}

TEST(Conditions, ViewOpenNeedsAViewInTheActiveFrame) {
    EXPECT_FALSE(isEnabled(kConditions[1])) << "no application";
    EXPECT_TRUE(isEnabled(kConditions[0]));

    CWinApp app(L"Desk");
    EXPECT_FALSE(isEnabled(kConditions[1])) << "no main window";

    CWnd plain;
    plain.Create(nullptr, L"Plain", WS_VISIBLE, RECT{}, nullptr, 0);
    app.m_pMainWnd = &plain;
    EXPECT_FALSE(isEnabled(kConditions[1])) << "a main window that is no frame has no active frame";

    CFrameWnd single;
    single.Create(nullptr, L"Single", WS_VISIBLE, RECT{}, nullptr, 0);
    app.m_pMainWnd = &single;
    EXPECT_FALSE(isEnabled(kConditions[1])) << "a frame without a view";
    {
        CView view;
        view.Create(nullptr, L"View", WS_CHILD | WS_VISIBLE, RECT{}, &single, 1);
        single.SetActiveView(&view);
        EXPECT_TRUE(isEnabled(kConditions[1])) << "a view in the frame itself";
    }
    EXPECT_FALSE(isEnabled(kConditions[1])) << "the view is gone";

    CMDIFrameWnd mdi;
    mdi.Create(nullptr, L"Mdi", WS_VISIBLE, RECT{}, nullptr, 0);
    app.m_pMainWnd = &mdi;
    CMDIChildWnd child;
    child.Create(nullptr, L"Child", WS_CHILD | WS_VISIBLE, RECT{}, &mdi, 0);
    EXPECT_FALSE(isEnabled(kConditions[1])) << "no active child";
    mdi.MDIActivate(&child);
    EXPECT_FALSE(isEnabled(kConditions[1])) << "an active child without a view";
    CView view;
    view.Create(nullptr, L"View", WS_CHILD | WS_VISIBLE, RECT{}, &child, 1);
    child.SetActiveView(&view);
    EXPECT_TRUE(isEnabled(kConditions[1])) << "a view in the active child";
    EXPECT_TRUE(isEnabled(kConditions[0]));
    app.m_pMainWnd = nullptr;
}

TEST(CallingContext, CopiesAndAssignmentsCarryTheView) {
    CView first, second;
    NkCallingContext context;
    EXPECT_EQ(context.getActiveView(), nullptr);
    EXPECT_EQ(context.getParent(), nullptr);

    context.setActiveView(&first);
    context.set(L"MenuAction", L"FileOpen");
    NkCallingContext copy(context);
    EXPECT_EQ(copy.getActiveView(), &first);
    EXPECT_EQ(copy.getParameter(ZString(L"MenuAction")), L"FileOpen");

    NkCallingContext assigned;
    assigned.setActiveView(&second);
    assigned = context;
    EXPECT_EQ(assigned.getActiveView(), &first);
    EXPECT_EQ(assigned.getParameter(ZString(L"MenuAction")), L"FileOpen");

    context.setActiveView(&second);
    EXPECT_EQ(copy.getActiveView(), &first) << "a copy keeps its own view";
}
