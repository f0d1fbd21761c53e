#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TempDir.h"
#include "WinTestHooks.h"
#include "ZAssertAndTrace.h"
#include "ZSNodeHandle.h"
#include "ZSettings.h"
#include "ZSettingsFaultHook.h"

// Starts each test with an empty store, no armed faults and the assertion reports and traced
// store failures collected.
class ConfigTest : public ::testing::Test {
  protected:
    void SetUp() override {
        reset();
        m_previousSink = ZAssertAndTrace::setSink([this](const ZTraceRecord& record) {
            if (record.kind == ZTraceRecord::Kind::Assertion) assertions.push_back(record.text);
            if (record.kind == ZTraceRecord::Kind::Exception) exceptions.push_back(record.text);
        });
    }
    void TearDown() override {
        ZAssertAndTrace::setSink(m_previousSink);
        reset();
    }

    static void reset() {
        ZSettingsFaultHook::reset();
        ZSNodeHandle(ZString()).clearNode(true);
        ZSettingsFaultHook::reset();
        win_test::failInsertMenu(0);
    }

    static void putUInt(const ZString& key, unsigned value) {
        ZSettings::addUIntSetting(key, DS_UINT, nullptr, ZSettings::noCreation);
        ZSettings::setUIntSetting(key, value, 0);
    }
    static void putStrings(const ZString& key, const std::vector<ZString>& values) {
        ZSettings::replaceSetting(key, DS_STRING, values);
    }

    // The node as the store saves it.
    std::string saved(const ZString& node) const {
        std::string file = m_dir.file("saved.xml");
        ZSettings::writeSettings(ZString::fromUtf8(file), node);
        return TempDir::read(file);
    }

    // Runs the sequence once per store operation it makes, with the k-th failing in run k, then
    // once clean. Before each run prepare sets the store up; after it check learns whether the
    // run met its failure.
    template <class Prepare, class Sequence, class Check>
    static void failAtEachStep(Prepare prepare, Sequence sequence, Check check) {
        for (unsigned step = 1; step < 1000; ++step) {
            ZSettingsFaultHook::reset();
            prepare();
            ZSettingsFaultHook::reset();
            ZSettingsFaultHook::failAt(step);
            EXPECT_NO_THROW(sequence()) << "failure at step " << step;
            bool failed = ZSettingsFaultHook::operationCount() >= step;
            ZSettingsFaultHook::reset();
            SCOPED_TRACE("failure at step " + std::to_string(step));
            check(failed);
            if (!failed) return;
        }
        FAIL() << "the sequence never ran clean";
    }

    std::vector<ZString> assertions;
    // The store failures handed to the trace.
    std::vector<ZString> exceptions;

  private:
    ZAssertAndTrace::Sink m_previousSink;
    TempDir m_dir;
};
