// Two modules of the host's pattern in one process: the library and a module with its own Module
// and ZModuleFlags classes and globals of the library's names. The first one loaded has its names
// open to every later library, as those of a library the program links are; neither module may
// bind to the other's names, whichever comes first and whichever goes first.
#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "AfInterfaceRegistrator.h"
#include "AfModule.h"
#include "ModuleFiles.h"
#include "ZTraceState.h"

namespace {

enum class Which { Library, Twin };

const std::string kLibraryFile = besidePlatform("libNKTools.so");
const std::string kTwinFile = besidePlatform("libNkTwinModule.so");

class TwoModules : public ::testing::TestWithParam<std::tuple<Which, Which>> {
  protected:
    void SetUp() override {
        Which first = std::get<0>(GetParam());
        load(first);
        const std::string& file = first == Which::Library ? kLibraryFile : kTwinFile;
        void* global = dlopen(file.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_GLOBAL);
        ASSERT_NE(global, nullptr);
        dlclose(global);
        load(first == Which::Library ? Which::Twin : Which::Library);
    }

    void TearDown() override {
        if (m_library) FreeLibrary(m_library);
        if (m_twin) FreeLibrary(m_twin);
    }

    void load(Which which) {
        if (which == Which::Library)
            m_library = LoadLibraryW(L"NKTools.dll");
        else
            m_twin = LoadLibraryW(L"NkTwinModule.dll");
    }

    void unload(Which which) {
        HINSTANCE& module = which == Which::Library ? m_library : m_twin;
        ASSERT_TRUE(FreeLibrary(module));
        module = nullptr;
        EXPECT_FALSE(isMapped(which == Which::Library ? kLibraryFile : kTwinFile));
    }

    void expectLibraryWorks() const {
        ASSERT_NE(m_library, nullptr);
        AfModule* module = AfModule::findModule(L"NKTools");
        ASSERT_NE(module, nullptr);
        EXPECT_EQ(module->getName(), L"NKTools");
        EXPECT_TRUE(ZTraceState::exists(L"NKTools"));
        EXPECT_NE(module->getResourceHandle(), nullptr) << "the library's resource module";
        IAfInterface* condition =
            AfInterfaceRegistry::createInterface(L"None:INkEnableDisableMenue");
        ASSERT_NE(condition, nullptr);
        condition->release();
    }

    void expectTwinWorks() const {
        ASSERT_NE(m_twin, nullptr);
        auto module =
            reinterpret_cast<const AfModule* (*)()>(GetProcAddress(m_twin, "nkTwinModule"));
        auto trace =
            reinterpret_cast<const ZTraceState* (*)()>(GetProcAddress(m_twin, "nkTwinTrace"));
        ASSERT_TRUE(module && trace);
        EXPECT_EQ(AfModule::findModule(L"NkTwin"), module());
        EXPECT_NE(AfModule::findModule(L"NKTools"), module());
        EXPECT_EQ(trace()->getName(), L"NkTwin");
        ZTraceState::setState(L"NKTools", true);
        EXPECT_FALSE(trace()->isOn()) << "the library's switch is not the module's";
        ZTraceState::setState(L"NkTwin", true);
        EXPECT_TRUE(trace()->isOn());
        ZTraceState::setState(L"NKTools", false);
        ZTraceState::setState(L"NkTwin", false);
    }

    HINSTANCE m_library = nullptr;
    HINSTANCE m_twin = nullptr;
};

std::string caseName(const ::testing::TestParamInfo<TwoModules::ParamType>& info) {
    auto name = [](Which which) { return which == Which::Library ? "Library" : "Twin"; };
    return std::string(name(std::get<0>(info.param))) + "LoadedFirst" +
           name(std::get<1>(info.param)) + "UnloadedFirst";
}

}  // namespace

TEST_P(TwoModules, EachKeepsItsOwnModuleAndTraceSwitch) {
    expectLibraryWorks();
    expectTwinWorks();

    Which leaving = std::get<1>(GetParam());
    unload(leaving);
    if (leaving == Which::Library) {
        EXPECT_EQ(AfModule::findModule(L"NKTools"), nullptr);
        expectTwinWorks();
    } else {
        EXPECT_EQ(AfModule::findModule(L"NkTwin"), nullptr);
        expectLibraryWorks();
    }
}

INSTANTIATE_TEST_SUITE_P(, TwoModules,
                         ::testing::Combine(::testing::Values(Which::Library, Which::Twin),
                                            ::testing::Values(Which::Library, Which::Twin)),
                         caseName);
