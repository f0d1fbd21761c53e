// The OS services: environment variables, file names in Windows and POSIX form, and the working
// directory, also for names that are not UTF-8.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "TempDir.h"
#include "ZBaseException.h"
#include "ZDir.h"
#include "ZFileName.h"
#include "ZOs.h"

TEST(ZOs, GetEnvTellsSetEmptyAndMissingApart) {
    setenv("NK_TEST_SET", "_on_", 1);
    setenv("NK_TEST_EMPTY", "", 1);
    unsetenv("NK_TEST_MISSING");
    ZString value = L"untouched";
    EXPECT_TRUE(ZOs::getEnv(L"NK_TEST_SET", value));
    EXPECT_EQ(value, L"_on_");
    EXPECT_TRUE(ZOs::getEnv(L"NK_TEST_EMPTY", value));
    EXPECT_TRUE(value.isEmpty());
    value = L"untouched";
    EXPECT_FALSE(ZOs::getEnv(L"NK_TEST_MISSING", value));
    EXPECT_EQ(value, L"untouched");
    EXPECT_THROW(ZOs::getEnv(L"", value), ZBaseException);
    EXPECT_THROW(ZOs::getEnv(L"A=B", value), ZBaseException);
}

TEST(ZFileName, SplitsWindowsAndPosixNames) {
    struct Case {
        const wchar_t* name;
        const wchar_t* full;
        const wchar_t* dir;
        const wchar_t* file;
        const wchar_t* stem;
    };
    const Case cases[] = {
        {L"C:\\Help\\Main.chm", L"C:/Help/Main.chm", L"C:/Help", L"Main.chm", L"Main"},
        {L"base\\cfg\\Base.xml", L"base/cfg/Base.xml", L"base/cfg", L"Base.xml", L"Base"},
        {L"/opt/app/Bridge.prj", L"/opt/app/Bridge.prj", L"/opt/app", L"Bridge.prj", L"Bridge"},
        {L"/top", L"/top", L"/", L"top", L"top"},
        {L"Main", L"Main", L"", L"Main", L"Main"},
        {L"/projects/dir/", L"/projects/dir/", L"/projects/dir", L"", L""},
        {L"/x/.hidden", L"/x/.hidden", L"/x", L".hidden", L".hidden"},
    };
    for (const Case& c : cases) {
        ZFileName name{ZString(c.name)};
        EXPECT_EQ(name.getFullName(), c.full);
        EXPECT_EQ(name.getDir(), c.dir) << name.getFullName().toUtf8();
        EXPECT_EQ(name.getFileName(false), c.file) << name.getFullName().toUtf8();
        EXPECT_EQ(name.getFileName(true), c.stem) << name.getFullName().toUtf8();
    }
}

TEST(ZFileName, ExistFileSeesOnlyRegularFiles) {
    TempDir dir;
    std::string file = dir.write("Base.xml", "<settings/>");
    EXPECT_TRUE(ZFileName(ZString::fromUtf8(file)).existFile());
    EXPECT_FALSE(ZFileName(ZString::fromUtf8(dir.file("none.xml"))).existFile());
    EXPECT_FALSE(ZFileName(ZString::fromUtf8(dir.path().string())).existFile());
    EXPECT_FALSE(ZFileName(L"").existFile());
}

TEST(ZDir, ChangesAndRestoresTheWorkingDirectory) {
    TempDir dir;
    ZString saved;
    ASSERT_TRUE(ZDir::getCurrentDirectory(saved));
    EXPECT_TRUE(ZDir::chdir(ZString::fromUtf8(dir.path().string())));
    ZString now;
    ZDir::getCurrentDirectory(now);
    EXPECT_EQ(now, ZString::fromUtf8(std::filesystem::canonical(dir.path()).string()));
    EXPECT_FALSE(ZDir::chdir(L"/no/such/dir"));
    EXPECT_FALSE(ZDir::chdir(L""));
    EXPECT_TRUE(ZDir::chdir(saved));
}

TEST(ZDir, NamesThatAreNotUtf8ComeAndGoByteForByte) {
    TempDir dir;
    std::string latin1 = dir.file("caf\xE9");
    std::filesystem::create_directory(latin1);
    std::string file = dir.write("caf\xE9/Base.xml", "<settings/>");
    EXPECT_TRUE(ZFileName(ZString::fromFileName(file)).existFile());
    ZString saved, now;
    ASSERT_TRUE(ZDir::getCurrentDirectory(saved));
    ASSERT_TRUE(ZDir::chdir(ZString::fromFileName(latin1)));
    ASSERT_TRUE(ZDir::getCurrentDirectory(now));
    EXPECT_EQ(now.toFileName(), std::filesystem::canonical(latin1).string());
    EXPECT_TRUE(ZDir::chdir(saved));
}
