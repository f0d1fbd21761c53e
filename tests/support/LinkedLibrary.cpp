// A program that links the library loads it once at start-up, as the Windows loader would, so
// that its entry point runs; it is freed again at the end.
#include <gtest/gtest.h>

#include "WinApi.h"

namespace {

class LinkedLibrary : public ::testing::Environment {
  public:
    void SetUp() override {
        m_library = LoadLibraryW(L"NKTools.dll");
        ASSERT_NE(m_library, nullptr);
    }
    void TearDown() override { FreeLibrary(m_library); }

  private:
    HINSTANCE m_library = nullptr;
};

const auto* const kLinkedLibrary = ::testing::AddGlobalTestEnvironment(new LinkedLibrary);

}  // namespace
