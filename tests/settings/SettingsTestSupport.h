#pragma once

#include <gtest/gtest.h>

#include "TempDir.h"
#include "ZSNodeHandle.h"
#include "ZSettings.h"
#include "ZSettingsFaultHook.h"

// Starts each test with an empty store and no armed faults.
class SettingsTest : public ::testing::Test {
  protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }

    static void reset() {
        ZSettingsFaultHook::reset();
        ZSNodeHandle(ZString()).clearNode(true);
        ZSettingsFaultHook::reset();
    }

    // The whole store as saved text.
    std::string snapshot() const {
        std::string file = dir.file("snapshot.xml");
        ZSettings::writeSettings(ZString::fromUtf8(file), ZString());
        return TempDir::read(file);
    }

    static void addString(const ZString& key, std::initializer_list<const wchar_t*> values) {
        ZSettings::addStringSetting(key, DS_STRING, nullptr, ZSettings::noCreation);
        unsigned index = 0;
        for (const wchar_t* value : values) ZSettings::setStringSetting(key, value, index++);
    }

    TempDir dir;
};
