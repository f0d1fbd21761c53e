// The MDI module base: developer mode and its configuration file, the assertion of every start,
// and the MDI resource library.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "NkMdiModule.h"
#include "TempDir.h"
#include "WinApi.h"
#include "ZAssertAndTrace.h"
#include "ZBaseException.h"
#include "ZOrbPath.h"
#include "ZSNodeHandle.h"
#include "ZSettings.h"
#include "ZSettingsFaultHook.h"
#include "ZTraceState.h"

namespace {

// A host module whose own start and end report as told.
class HostModule : public NkMdiModule {
  public:
    explicit HostModule(const wchar_t* name) : NkMdiModule(name, true, 5.0) {}
    bool init() override { return initResult; }
    bool exit() override { return exitResult; }
    bool initResult = true;
    bool exitResult = true;
};

class NkMdiModuleTest : public ::testing::Test {
  protected:
    void SetUp() override {
        m_previous =
            ZAssertAndTrace::setSink([this](const ZTraceRecord& r) { trace.push_back(r); });
        setOrbPath(ZString::fromUtf8(dir.path().string()));
        std::filesystem::create_directory(dir.path() / "cfg");
        unsetenv("QV4_DEVMODE");
        ZTraceState::setState(L"NKTools", false);
        ZSettingsFaultHook::reset();
        ZSettingsFaultHook::recordKeys(true);
    }
    void TearDown() override {
        ZAssertAndTrace::setSink(m_previous);
        ZSettingsFaultHook::reset();
        unsetenv("QV4_DEVMODE");
        ZSNodeHandle(ZString()).clearNode(true);
    }

    std::string developerFile(const std::string& layer) {
        return dir.write("cfg/" + layer + ".xml",
                         "<settings><setting name=\"DevRead\" "
                         "type=\"DS_STRING\"><value>yes</value></setting></settings>");
    }

    std::vector<const ZTraceRecord*> records(ZTraceRecord::Kind kind) const {
        std::vector<const ZTraceRecord*> found;
        for (const ZTraceRecord& record : trace)
            if (record.kind == kind) found.push_back(&record);
        return found;
    }

    TempDir dir;
    std::vector<ZTraceRecord> trace;

  private:
    ZAssertAndTrace::Sink m_previous;
};

}  // namespace

TEST_F(NkMdiModuleTest, DeveloperModeOnlyForOnInAnyCase) {
    HostModule module(L"Base");
    ZString file = ZString::fromUtf8(developerFile("Base"));
    struct Case {
        const char* value;  // null: not set
        bool reads;
    };
    const Case cases[] = {{"_ON_", true}, {"_on_", true},   {"_On_", true}, {"ON", false},
                          {"_ON", false}, {" _ON_", false}, {"", false},    {nullptr, false}};
    for (const Case& c : cases) {
        if (c.value)
            setenv("QV4_DEVMODE", c.value, 1);
        else
            unsetenv("QV4_DEVMODE");
        unsigned before = ZSettingsFaultHook::operationsOn(file);
        module.baseInit();
        EXPECT_EQ(ZSettingsFaultHook::operationsOn(file) - before, c.reads ? 1u : 0u)
            << (c.value ? c.value : "(not set)");
    }
    EXPECT_EQ(ZSettings::getStringSetting(L"DevRead", 0), L"yes");
}

TEST_F(NkMdiModuleTest, DeveloperFileIsReadOncePerStartAndOnlyWhenItExists) {
    setenv("QV4_DEVMODE", "_ON_", 1);
    HostModule absent(L"Absent");
    absent.baseInit();
    EXPECT_EQ(ZSettingsFaultHook::operationCount(), 0u) << "readSettings is not called";
    EXPECT_FALSE(ZSettings::existSetting(L"DevRead", true));

    HostModule base(L"Base");
    ZString file = ZString::fromUtf8(developerFile("Base"));
    base.baseInit();
    base.baseInit();
    EXPECT_EQ(ZSettingsFaultHook::operationsOn(file), 2u) << "read with the file's exact full name";
}

TEST_F(NkMdiModuleTest, BrokenDeveloperFileReachesTheCaller) {
    setenv("QV4_DEVMODE", "_ON_", 1);
    dir.write("cfg/Base.xml", "<settings><node name=\"A\">");
    HostModule module(L"Base");
    EXPECT_THROW(module.baseInit(), ZBaseException);
    EXPECT_FALSE(ZSettings::existSetting(L"DevRead", true));
}

TEST_F(NkMdiModuleTest, ResultIsTheFrameworksWhateverTheLaterSteps) {
    setenv("QV4_DEVMODE", "_ON_", 1);
    ZString file = ZString::fromUtf8(developerFile("Base"));
    HostModule module(L"Base");
    module.initResult = false;
    EXPECT_FALSE(module.baseInit());
    EXPECT_EQ(ZSettingsFaultHook::operationsOn(file), 1u) << "the later steps still run";
    EXPECT_EQ(records(ZTraceRecord::Kind::Assertion).size(), 1u);
    module.initResult = true;
    EXPECT_TRUE(module.baseInit());
}

TEST_F(NkMdiModuleTest, EveryStartReportsTheAssertion) {
    HostModule module(L"NkTest");
    module.baseInit();
    module.baseInit();
    auto assertions = records(ZTraceRecord::Kind::Assertion);
    ASSERT_EQ(assertions.size(), 2u);
    EXPECT_EQ(assertions[0]->text, L"ZASSERT (false) failed");
    EXPECT_EQ(assertions[0]->file, ".\\NkMdiModule.cpp");
    EXPECT_EQ(assertions[0]->line, 43);
    module.baseExit();
}

TEST_F(NkMdiModuleTest, FailedLoadIsReportedOnlyWithTheTraceOnAndTriedAgain) {
    HostModule module(L"Missing");
    EXPECT_EQ(module.getMdiResDLLHandle(), nullptr);
    EXPECT_TRUE(records(ZTraceRecord::Kind::Debug).empty());

    ZTraceState::setState(L"NKTools", true);
    EXPECT_EQ(module.getMdiResDLLHandle(), nullptr);
    EXPECT_EQ(module.getMdiResDLLHandle(), nullptr);
    auto reports = records(ZTraceRecord::Kind::Debug);
    ASSERT_EQ(reports.size(), 2u) << "each try is reported";
    EXPECT_EQ(reports[0]->text,
              L"Laden der MDI-Ressource MissingMdiRes.dll f\u00FCr Missing ging schief.");
    EXPECT_EQ(reports[0]->file, ".\\NkMdiModule.cpp");
    EXPECT_EQ(reports[0]->line, 139);
    ZTraceState::setState(L"NKTools", false);
}

TEST_F(NkMdiModuleTest, LoadedLibraryIsKeptUntilTheEnd) {
    HostModule module(L"NkTest");
    EXPECT_TRUE(module.baseInit());
    void* loaded = module.getMdiResDLLHandle();
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(GetModuleHandleW(L"NkTestMdiRes.dll"), loaded);
    EXPECT_EQ(module.getMdiResDLLHandle(), loaded);

    module.exitResult = false;
    EXPECT_FALSE(module.baseExit());
    EXPECT_EQ(GetModuleHandleW(L"NkTestMdiRes.dll"), nullptr) << "freed";
    EXPECT_FALSE(module.baseExit()) << "nothing left to free";

    void* again = module.getMdiResDLLHandle();
    EXPECT_NE(again, nullptr) << "loaded anew, never the freed handle";
    EXPECT_EQ(GetModuleHandleW(L"NkTestMdiRes.dll"), again);
    module.baseExit();
}
