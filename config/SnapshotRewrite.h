#pragma once

// Writing a snapshot of a store node back whole, for the menu and toolbar settings.
#include <string>

#include "ZAssertAndTrace.h"
#include "ZBaseException.h"
#include "ZSNodeHandle.h"

/// Snapshot is made from the store by its default constructor, marks in m_readStoppedEarly a
/// reading that a store failure cut short, and adds its entries to the emptied node with
/// writeEntries (throwing ZBaseException). It makes this class its friend.
template <typename Snapshot>
class SnapshotRewrite {
  public:
    /// A snapshot that does not know the whole node leaves it as it is: rewriting would delete
    /// what it missed. So does a node that cannot be read again first; either is traced. A store
    /// failure part way through the rewrite puts back what the node held.
    static void write(const Snapshot& snapshot, const char* owner, const wchar_t* node) {
        if (snapshot.m_readStoppedEarly)
            return reportLeftAlone(owner, node, "this snapshot's reading");
        const Snapshot stored;
        if (stored.m_readStoppedEarly)
            return reportLeftAlone(owner, node, "the re-reading before the rewrite");
        // Only what the rewrite took away is put back: a failure before the clearing left it whole.
        bool cleared = false;
        if (!tryWrite(snapshot, node, cleared) && cleared) tryWrite(stored, node, cleared);
    }

  private:
    // Whether the rewrite ran whole; cleared tells whether it got as far as clearing the node.
    static bool tryWrite(const Snapshot& snapshot, const wchar_t* node, bool& cleared) {
        cleared = false;
        try {
            ZSNodeHandle(ZString(node)).clearNode(true);
            cleared = true;
            snapshot.writeEntries();
            return true;
        } catch (ZBaseException& error) {
            error.fixMessage();
            return false;
        }
    }

    static void reportLeftAlone(const char* owner, const wchar_t* node, const char* whatStopped) {
        std::string message = std::string(owner) + ": " + whatStopped + " of " +
                              ZString(node).toUtf8() + " stopped early; the node is left as it is";
        ZAssertAndTrace().outputAssertMsgAct(message.c_str(), __FILE__, __LINE__);
    }
};
