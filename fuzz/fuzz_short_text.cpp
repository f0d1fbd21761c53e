// Action strings from the input as the host's used actions ("STATION.NKTools.UsedActions"),
// read by the library, which reduces each to the key of its short text. Each line of the input
// is a setting "name=action"; a line without "=" is an action under a command id of its own.
// Every key the manager then knows has an id the input gave, and its short text is one line.
#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "FuzzHost.h"
#include "NKShortTextManager.h"
#include "NKUsedActions.h"
#include "ZBaseException.h"
#include "ZSettings.h"

namespace {

const ZString kUsedActionsNode = L"STATION.NKTools.UsedActions";
constexpr unsigned kFirstCommandId = 32768;
constexpr unsigned kFirstUnlookedId = 0xFFFF;

struct UsedAction {
    ZString name, action;
};

std::vector<UsedAction> usedActionsOf(const std::vector<ZString>& lines) {
    std::vector<UsedAction> used;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        ZString::size_type equals = lines[i].find(L'=');
        if (equals != ZString::npos) {
            used.push_back({lines[i].mid(0, equals), lines[i].mid(equals + 1)});
            continue;
        }
        ZString name;
        name.set(kFirstCommandId + static_cast<unsigned>(i));
        used.push_back({name, lines[i]});
    }
    return used;
}

// What the store refuses (a name it cannot hold) does not reach the library.
std::vector<UsedAction> store(const std::vector<UsedAction>& used) {
    std::vector<UsedAction> stored;
    for (const UsedAction& entry : used) {
        try {
            ZString key = kUsedActionsNode + L"." + entry.name;
            ZSettings::addStringSetting(key, DS_STRING, nullptr, ZSettings::createMissing);
            ZSettings::setStringSetting(key, entry.action, 0);
            stored.push_back(entry);
        } catch (ZBaseException& refused) {
            refused.fixMessage();
        }
    }
    return stored;
}

// The actions stored under each command id, with whether any of them is empty.
struct ById {
    std::set<ZString> actions;
    bool anyEmpty = false;
};

std::map<unsigned, ById> byId(const std::vector<UsedAction>& stored) {
    std::map<unsigned, ById> ids;
    for (const UsedAction& entry : stored) {
        unsigned id = 0;
        if (!entry.name.get(id)) continue;
        ids[id].actions.insert(entry.action);
        ids[id].anyEmpty |= entry.action.isEmpty();
    }
    return ids;
}

void checkActions(const NKUsedActions& used, const std::map<unsigned, ById>& ids) {
    for (const auto& [id, stored] : ids) {
        ZString action;
        bool found = used.getAction(action, id);
        if (id >= kFirstUnlookedId) {
            fuzz_host::require(!found);
            continue;
        }
        if (!stored.anyEmpty) fuzz_host::require(found);
        if (found) fuzz_host::require(stored.actions.count(action) == 1);
    }
}

// Keys to ask for: every action whole and every piece of it between blanks and slashes.
std::set<ZString> candidateKeys(const std::vector<UsedAction>& stored) {
    std::set<ZString> keys;
    for (const UsedAction& entry : stored) {
        keys.insert(entry.action);
        ZString piece;
        for (wchar_t unit : entry.action) {
            if (unit == L' ' || unit == L'/') {
                keys.insert(piece);
                piece.makeEmpty();
            } else {
                piece += unit;
            }
        }
        keys.insert(piece);
    }
    return keys;
}

void checkShortTexts(const std::set<ZString>& keys, const std::map<unsigned, ById>& ids) {
    const NKShortTextManager* manager = NKShortTextManager::getInstance();
    for (const ZString& key : keys) {
        unsigned id = 0;
        bool known = manager->getShortTextID(id, key, true);
        if (known) fuzz_host::require(id == 0 || ids.count(id) == 1);
        ZString text = L"came";
        bool shown = manager->getShortText(text, key);
        if (known && id == 0) fuzz_host::require(shown && text == L"came");
        if (shown) fuzz_host::require(!text.isEmpty() && text.find(L'\n') == ZString::npos);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_host::start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz_host::clearStore();
    std::vector<UsedAction> stored = store(usedActionsOf(fuzz_host::lines(data, size)));
    NKUsedActions used;
    fuzz_host::require(used.readAllUsedActions());
    std::map<unsigned, ById> ids = byId(stored);
    checkActions(used, ids);
    checkShortTexts(candidateKeys(stored), ids);
    return 0;
}
