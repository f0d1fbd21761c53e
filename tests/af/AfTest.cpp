// The action framework: the modules' naming rules and registry, actions and short texts, and the
// interface registry.
#include <gtest/gtest.h>

#include "AfActionManager.h"
#include "AfBaseClass.h"
#include "AfInterface.h"
#include "AfInterfaceRegistrator.h"
#include "AfModule.h"
#include "WinApi.h"
#include "ZMultiLangString.h"
#include "ZObject.h"
#include "ZOrbPath.h"

namespace {

// Shared by all Counter objects, so a test sets it to 0 before it counts.
int g_destroyed = 0;

class ICounter : public IAfInterface {
  public:
    virtual int count() = 0;
};

class Counter : public ZObject, public ICounter, public AfInterface<Counter> {
  public:
    ~Counter() override { ++g_destroyed; }
    int count() override { return 7; }
};

class Action : public AfAction {
  public:
    explicit Action(const ZString& name) : AfAction(name) {}
    // The answer is false in each case; what matters is the parameter kept in seen, which proves
    // that the context arrived.
    bool isExecutable(AfActionCallingContext& context) override {
        seen = context.getParameter(ZString(L"MenuAction"));
        return false;
    }
    ZString seen;
};

struct ShortTexts : IAfShortTextManager {
    // Putting the key into the text lets a test see that this manager answered and that the key
    // reached it.
    bool getShortText(ZString& text, const ZString& key) const override {
        text = L"short " + key;
        return true;
    }
};

}  // namespace

TEST(AfModule, NamingRulesAndRegistry) {
    setOrbPath(L"/opt/app");
    {
        // The block ends the module's life before the checks on the registry and the resource
        // library.
        AfModule module(L"NkTest", false, 1000.0);
        EXPECT_EQ(AfModule::findModule(L"NkTest"), &module);
        EXPECT_EQ(module.getLayerName(), L"NkTest");
        EXPECT_EQ(module.calculateMdiResDllName(L"Base"), L"BaseMdiRes.dll");
        EXPECT_EQ(module.getHelpFileName(L"Main"), L"/opt/app/help/Main.chm");
        // The extension is added only when it is absent, and the test for it ignores case, so
        // Main.CHM keeps its spelling.
        EXPECT_EQ(module.getHelpFileName(L"Main.CHM"), L"/opt/app/help/Main.CHM");
        EXPECT_EQ(module.getPriority(), 1000.0);
        EXPECT_TRUE(module.baseInit());
        EXPECT_TRUE(module.baseExit());

        void* resources = module.getResourceHandle();
        ASSERT_NE(resources, nullptr) << "NkTestRes.dll beside the platform libraries";
        // A second call must give the same handle, so callers may ask again instead of keeping it.
        EXPECT_EQ(module.getResourceHandle(), resources);
        ZMultiLangString text(1);
        // The text finds its string through the module's name, so the module has to be registered
        // at this point.
        EXPECT_TRUE(text.addResString(1, L"NkTest", true));
        EXPECT_EQ(text.getText(), L"Test category");
    }
    // Destroying the module takes its name out of the registry; otherwise findModule would return
    // a dangling pointer.
    EXPECT_EQ(AfModule::findModule(L"NkTest"), nullptr);
    EXPECT_EQ(GetModuleHandleW(L"NkTestRes.dll"), nullptr)
        << "the resource module goes with its module";
    AfModule missing(L"Missing", false, 0.0);
    // A resource library that cannot be loaded yields a null handle and not an exception, so
    // callers have to check for it.
    EXPECT_EQ(missing.getResourceHandle(), nullptr);
}

TEST(AfActionManager, ActionsAndShortTexts) {
    AfActionManager* actions = AfActionManager::getInstance();
    actions->addAction(std::make_unique<Action>(L"Decide"));
    // The cast is valid because the test itself registered an Action under this name. The manager
    // owns the object, so the pointer must not be used after removeAction.
    auto* decide = static_cast<Action*>(actions->findAction(L"Decide", true));
    ASSERT_NE(decide, nullptr);
    AfActionCallingContext context(nullptr);
    context.set(L"MenuAction", L"ViewZoomOut");
    EXPECT_FALSE(decide->isExecutable(context));
    EXPECT_EQ(decide->seen, L"ViewZoomOut");
    actions->removeAction(L"Decide");
    EXPECT_EQ(actions->findAction(L"Decide", true), nullptr);

    ShortTexts texts;
    ZString text;
    // Without a registered manager the look-up simply answers false.
    EXPECT_FALSE(actions->getShortText(text, L"FileOpen"));
    actions->registerShortTextManager(&texts);
    EXPECT_TRUE(actions->getShortText(text, L"FileOpen"));
    EXPECT_EQ(text, L"short FileOpen");
    // The manager keeps only a pointer to the local object, so it must be taken out before texts
    // goes out of scope.
    actions->registerShortTextManager(nullptr);
}

TEST(AfActionManager, ActionsAddedInAnyOrderAreFoundAndALaterOneReplacesItsName) {
    AfActionManager* actions = AfActionManager::getInstance();
    // The names are added out of order so that a look-up relying on sorted entries would miss some
    // of them if they were not sorted on adding.
    const wchar_t* names[] = {L"B", L"D", L"A", L"C", L"E"};
    for (const wchar_t* name : names) actions->addAction(std::make_unique<Action>(name));
    auto replacement = std::make_unique<Action>(L"B");
    // The address is noted before ownership moves, to tell the second B from the first, whose name
    // is the same.
    AfAction* later = replacement.get();
    actions->addAction(std::move(replacement));
    for (const wchar_t* name : names) {
        AfAction* found = actions->findAction(name, true);
        ASSERT_NE(found, nullptr) << name;
        EXPECT_EQ(found->getName(), name);
    }
    EXPECT_EQ(actions->findAction(L"B", true), later);
    actions->removeAllActions();
}

TEST(AfInterfaceRegistry, RegistrationLivesWithItsRegistrator) {
    {
        // The entry exists as long as this object does: its constructor adds it and its
        // destructor, at the end of the block, removes it.
        AfInterfaceRegistrator registration(L"Counter:ICounter", 20,
                                            &AfBaseClass<Counter>::createInstance, L"NKTools", 0);
        const AfInterfaceRegistry::Entry* entry = AfInterfaceRegistry::find(L"Counter:ICounter");
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->kind, 20);
        EXPECT_EQ(entry->moduleName, L"NKTools");

        g_destroyed = 0;
        IAfInterface* made = AfInterfaceRegistry::createInterface(L"Counter:ICounter");
        auto* counter = dynamic_cast<ICounter*>(made);
        ASSERT_NE(counter, nullptr);
        EXPECT_EQ(counter->count(), 7);
        // This releases the only reference, so the object is destroyed at once and the counter
        // goes from 0 to 1. Neither made nor counter may be used afterwards.
        made->release();
        EXPECT_EQ(g_destroyed, 1);
        // destroy() ends the object without a release, which brings the counter to 2.
        AfInterfaceRegistry::createInterface(L"Counter:ICounter")->destroy();
        EXPECT_EQ(g_destroyed, 2);
    }
    EXPECT_EQ(AfInterfaceRegistry::find(L"Counter:ICounter"), nullptr);
    // An unknown name gives null, so callers must check the result before they use it.
    EXPECT_EQ(AfInterfaceRegistry::createInterface(L"Counter:ICounter"), nullptr);
}
