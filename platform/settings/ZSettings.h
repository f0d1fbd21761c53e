#pragma once

#include <list>
#include <vector>

#include "NkExport.h"
#include "ZString.h"

class ZSNodeHandle;
class ZSettingsDocument;

/// Names of the two data types of a setting.
NK_EXPORT extern const ZString DS_STRING;
NK_EXPORT extern const ZString DS_UINT;

/// Static facade of the settings store: a tree of nodes with typed settings, addressed by
/// dot-separated paths ("STATION.SYSTEM.Menus"); a setting's key is its node's path, a dot and its
/// name. A setting holds values indexed from 0.
///
/// Reading a missing setting, or an index past its values, gives the empty text or 0 and does not
/// throw. A DS_UINT setting read as a string gives its decimal digits; a DS_STRING setting read as
/// a number gives the number its text spells (ZString::get), or 0. Writing a number to a DS_STRING
/// setting stores its digits; writing a text that is not a number to a DS_UINT setting throws.
/// ZBaseException is for real faults and misuse: an empty path element, a setting that does not
/// exist when a value is set, an index beyond the count, a file that cannot be read or written.
class NK_EXPORT ZSettings {
  public:
    enum creationFlag {
        /// Reading a file updates only settings that exist already.
        noCreation = 0,
        /// Reading a file creates every node and setting it holds.
        createMissing = 1,
    };

    /// Fill list (emptied first) with the names of the direct sub-nodes, or settings, of the
    /// handle's node; false when the node does not exist. Names come in ascending code-unit order.
    static bool getListOfNodes(std::list<ZString>& list, const ZSNodeHandle& node, bool recursive);
    static bool getListOfSettings(std::list<ZString>& list, const ZSNodeHandle& node,
                                  bool recursive);

    /// The flag is accepted for the host's callers and has no effect.
    static bool existSetting(const ZString& key, bool searchEverywhere);
    static unsigned getCountOfValues(const ZString& key);
    static ZString getStringSetting(const ZString& key, unsigned index);
    static unsigned getUIntSetting(const ZString& key, unsigned index);
    /// Host side: the setting's type, DS_UINT or DS_STRING; empty when there is no such setting.
    static ZString getSettingType(const ZString& key);
    /// Replace the value at index; index equal to the count appends.
    static void setStringSetting(const ZString& key, const ZString& value, unsigned index);
    static void setUIntSetting(const ZString& key, unsigned value, unsigned index);
    /// Makes the setting anew with this type and these values in one step, as deleting it and
    /// adding it again would; missing nodes are made. After a failure the store is as it was.
    static void replaceSetting(const ZString& key, const ZString& type,
                               const std::vector<ZString>& values);
    /// Create the setting (and its nodes) with no values; an existing setting keeps its values and
    /// the result is false. A list of allowed values is not supported and must be null.
    static bool addStringSetting(const ZString& key, const ZString& type,
                                 const std::vector<ZString>* allowedValues, creationFlag flag);
    static bool addUIntSetting(const ZString& key, const ZString& type,
                               const std::vector<ZString>* allowedValues, creationFlag flag);
    /// Removes the setting with all its values; false when there was none.
    static bool deleteSetting(const ZString& key);

    /// What a save does with a setting that another process changed too since this one read or
    /// saved the file.
    enum saveRule {
        /// This save's value is kept.
        laterSaveWins = 0,
        /// The save is refused, and the file and the store stay as they were.
        refuseConflicts = 1,
    };

    /// Merges a settings file into the store below targetNode (empty: the file's paths are full
    /// paths). A file that cannot be read, is larger than 1 GiB, or whose reading runs out of
    /// memory is refused with a ZBaseException; one that is not well formed or does not follow the
    /// format with a ZSettingsFileDamage naming the file, line and column. The store is then
    /// exactly as it was.
    static bool readSettings(const ZString& fileName, creationFlag flag, const ZString& targetNode);
    /// The same for a file already parsed; the document is empty afterwards.
    static bool readSettings(ZSettingsDocument&& document, creationFlag flag,
                             const ZString& targetNode);

    /// Host side: saves the node at nodePath (empty: the whole store), inside its parent nodes, so
    /// that reading the file back puts it in the same place. The file is replaced atomically,
    /// holding the lock "FILE.lock" beside it from reading the file's current content to the
    /// rename. When another process saved the file since this one read it whole or saved it,
    /// this process's own changes below nodePath (settings added, set or deleted since then) are
    /// applied onto the file's current content, and the store takes the result. Throws
    /// ZBaseException naming the file, which is then as it was; a saved file whose folder could
    /// not be flushed gives a warning sentence, else the result is empty.
    static ZString writeSettings(const ZString& fileName, const ZString& nodePath,
                                 saveRule rule = laterSaveWins);

  private:
    static bool mergeDocument(ZSettingsDocument&& document, creationFlag flag,
                              const ZString& targetNode);
};
