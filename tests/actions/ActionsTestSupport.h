#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <list>
#include <map>
#include <vector>

#include "NKAdditionalToolbarActions.h"
#include "NKShortTextManager.h"
#include "ZAssertAndTrace.h"
#include "ZSNodeHandle.h"
#include "ZSettings.h"
#include "ZSettingsFaultHook.h"

// Readable failure messages.
inline void PrintTo(const ZString& text, std::ostream* out) {
    *out << '"' << text.toUtf8() << '"';
}

// The nodes that the action catalogue keeps its data in.
inline const ZString kCategoryNode(L"STATION.NKTools.ActionCategory");
inline const ZString kUsedActionNode(L"STATION.NKTools.UsedActions");
inline const ZString kHiddenItemNode(L"STATION.SYSTEM.HideMenuItem");

// The used actions reach the short text manager's protected members; so do these tests.
struct ShortTextAccess : NKShortTextManager {
    static void clearAll() { (NKShortTextManager::getInstance()->*&ShortTextAccess::clear)(); }
};

// Every setting of a node with all its values.
using NodeContent = std::map<ZString, std::vector<ZString>>;

inline NodeContent contentOf(const ZString& nodePath) {
    ZSNodeHandle node(nodePath);
    std::list<ZString> names;
    ZSettings::getListOfSettings(names, node, false);
    NodeContent content;
    for (const ZString& name : names) {
        std::vector<ZString>& values = content[name];
        for (unsigned index = 0; index < node.getCountOfValues(name); ++index)
            values.push_back(node.getStringSetting(name, index));
    }
    return content;
}

inline void store(const ZString& nodePath, const NodeContent& content) {
    for (const auto& [name, values] : content) {
        ZString key = nodePath + L"." + name;
        ZSettings::replaceSetting(key, DS_STRING, values);
    }
}

// Whether the store was used at all by what ran in between.
class StoreUse {
  public:
    StoreUse() { ZSettingsFaultHook::reset(); }
    bool touched() const { return ZSettingsFaultHook::operationCount() > 0; }
};

// Keeps the trace records written while it lives.
class TraceCapture {
  public:
    TraceCapture()
        : m_previous(ZAssertAndTrace::setSink(
              [this](const ZTraceRecord& record) { m_records.push_back(record); })) {}
    ~TraceCapture() { ZAssertAndTrace::setSink(m_previous); }
    TraceCapture(const TraceCapture&) = delete;
    TraceCapture& operator=(const TraceCapture&) = delete;

    std::vector<ZTraceRecord> of(ZTraceRecord::Kind kind) const {
        std::vector<ZTraceRecord> found;
        for (const ZTraceRecord& record : m_records)
            if (record.kind == kind) found.push_back(record);
        return found;
    }

  private:
    std::vector<ZTraceRecord> m_records;
    ZAssertAndTrace::Sink m_previous;
};

// Each test starts with an empty store, no armed faults, no custom buttons and no short texts.
class ActionsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        resetStore();
        NKAdditionalToolbarActions::getInstance()->clear();
        ShortTextAccess::clearAll();
    }
    void TearDown() override { resetStore(); }

    static void resetStore() {
        ZSettingsFaultHook::reset();
        ZSNodeHandle(ZString()).clearNode(true);
        ZSettingsFaultHook::reset();
    }
};
