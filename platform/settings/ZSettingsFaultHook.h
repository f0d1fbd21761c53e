#pragma once

#include <string>
#include <vector>

#include "NkExport.h"
#include "ZString.h"

/// Test hook of the settings store: makes chosen store operations throw ZBaseException, so that
/// every read and write sequence of a caller can be tried against a failure at each of its steps.
/// Every public operation of ZSettings and ZSNodeHandle (binding a handle included) is one step.
class NK_EXPORT ZSettingsFaultHook {
  public:
    /// The n-th operation from now (1: the next one) throws, once.
    static void failAt(unsigned n);
    /// Every operation on this full key (a setting's or a node's path) throws.
    static void failOnKey(const ZString& key);
    /// No more failures; the operation count starts again at 0.
    static void reset();
    /// Operations since the last reset.
    static unsigned operationCount();
    /// While on, the key of every operation is kept (reset forgets them and turns it off).
    static void recordKeys(bool on);
    /// Operations on this key while recording.
    static unsigned operationsOn(const ZString& key);
    /// The keys kept while recording, in ascending order.
    static std::vector<ZString> recordedKeys();

    /// Called by the store at the start of each operation.
    static void onOperation(const std::wstring& key);
    /// The same for the key nodePath.name (name alone below the root), joined only when the hook
    /// needs it.
    static void onOperation(const ZString& nodePath, const ZString& name);
};
