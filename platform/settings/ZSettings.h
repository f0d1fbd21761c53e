#pragma once

#include <list>
#include <vector>

#include "NkExport.h"
#include "ZString.h"

class ZSNodeHandle;

// Names of the two data types of a setting.
NK_EXPORT extern const ZString DS_STRING;
NK_EXPORT extern const ZString DS_UINT;

// Static facade of the settings store: a tree of nodes with typed settings, addressed by
// dot-separated paths ("STATION.SYSTEM.Menus"); a setting's key is its node's path, a dot and its
// name. A setting holds values indexed from 0.
//
// Reading a missing setting, or an index past its values, gives the empty text or 0 and does not
// throw. A DS_UINT setting read as a string gives its decimal digits; a DS_STRING setting read as
// a number gives the number its text spells (ZString::get), or 0. Writing a number to a DS_STRING
// setting stores its digits; writing a text that is not a number to a DS_UINT setting throws.
// ZBaseException is for real faults and misuse: an empty path element, a setting that does not
// exist when a value is set, an index beyond the count, a file that cannot be read or written.
class NK_EXPORT ZSettings {
  public:
    enum creationFlag {
        // Reading a file updates only settings that exist already.
        noCreation = 0,
        // Reading a file creates every node and setting it holds.
        createMissing = 1,
    };

    // Fill list (emptied first) with the names of the direct sub-nodes, or settings, of the
    // handle's node; false when the node does not exist. Names come in ascending code-unit order.
    static bool getListOfNodes(std::list<ZString>& list, const ZSNodeHandle& node, bool recursive);
    static bool getListOfSettings(std::list<ZString>& list, const ZSNodeHandle& node,
                                  bool recursive);

    // The flag is accepted for the host's callers and has no effect.
    static bool existSetting(const ZString& key, bool searchEverywhere);
    static unsigned getCountOfValues(const ZString& key);
    static ZString getStringSetting(const ZString& key, unsigned index);
    static unsigned getUIntSetting(const ZString& key, unsigned index);
    // Replace the value at index; index equal to the count appends.
    static void setStringSetting(const ZString& key, const ZString& value, unsigned index);
    static void setUIntSetting(const ZString& key, unsigned value, unsigned index);
    // Makes the setting anew with this type and these values in one step, as deleting it and
    // adding it again would; missing nodes are made. After a failure the store is as it was.
    static void replaceSetting(const ZString& key, const ZString& type,
                               const std::vector<ZString>& values);
    // Create the setting (and its nodes) with no values; an existing setting keeps its values and
    // the result is false. A list of allowed values is not supported and must be null.
    static bool addStringSetting(const ZString& key, const ZString& type,
                                 const std::vector<ZString>* allowedValues, creationFlag flag);
    static bool addUIntSetting(const ZString& key, const ZString& type,
                               const std::vector<ZString>* allowedValues, creationFlag flag);
    // Removes the setting with all its values; false when there was none.
    static bool deleteSetting(const ZString& key);

    // Merges a settings file into the store below targetNode (empty: the file's paths are full
    // paths). A file that cannot be read, is not well formed or does not follow the format is
    // refused as a whole with a ZBaseException naming the file, line and column; the store is
    // then exactly as it was.
    static bool readSettings(const ZString& fileName, creationFlag flag, const ZString& targetNode);

    // Host side: saves the node at nodePath (empty: the whole store), inside its parent nodes, so
    // that reading the file back puts it in the same place. The file is replaced atomically.
    static void writeSettings(const ZString& fileName, const ZString& nodePath);
};
