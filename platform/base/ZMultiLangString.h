#pragma once

#include <functional>
#include <vector>

#include "NkExport.h"
#include "ZString.h"

/// A text given by string resources of named modules. The host's module framework tells how a
/// module name leads to the module's resources.
class NK_EXPORT ZMultiLangString {
  public:
    /// Finds the resource module of a module name, null when there is none.
    using ModuleResolver = std::function<void*(const ZString& moduleName)>;

    /// expectedTexts only reserves room.
    explicit ZMultiLangString(unsigned expectedTexts);

    /// Adds string resource id of the module; loadNow reads its text at once, otherwise on the
    /// first getText. False when loadNow found no text.
    bool addResString(unsigned id, const ZString& moduleName, bool loadNow);

    unsigned getCount() const { return static_cast<unsigned>(m_texts.size()); }
    unsigned getResId(unsigned index) const;
    ZString getModuleName(unsigned index) const;
    /// The text of entry index; the empty text when there is none.
    ZString getText(unsigned index = 0) const;

    /// Host side: installs the resolver and returns the one it replaces.
    static ModuleResolver setModuleResolver(ModuleResolver resolver);

  private:
    struct ResText {
        unsigned id;
        ZString moduleName;
        mutable bool loaded;
        mutable ZString text;
    };
    static void load(const ResText& entry);

    std::vector<ResText> m_texts;
};
