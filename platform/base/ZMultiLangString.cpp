// ZMultiLangString: string resources of named modules, found through the module resolver and
// loaded on first use.
#include "ZMultiLangString.h"

#include "NeverDestroyed.h"

namespace {

ZMultiLangString::ModuleResolver& resolver() {
    static NeverDestroyed<ZMultiLangString::ModuleResolver> instance;
    return instance.get();
}

}  // namespace

ZMultiLangString::ZMultiLangString(unsigned expectedTexts) {
    m_texts.reserve(expectedTexts);
}

bool ZMultiLangString::addResString(unsigned id, const ZString& moduleName, bool loadNow) {
    m_texts.push_back({id, moduleName, false, ZString()});
    if (!loadNow) return true;
    load(m_texts.back());
    return !m_texts.back().text.empty();
}

unsigned ZMultiLangString::getResId(unsigned index) const {
    return index < m_texts.size() ? m_texts[index].id : 0;
}

ZString ZMultiLangString::getModuleName(unsigned index) const {
    return index < m_texts.size() ? m_texts[index].moduleName : ZString();
}

ZString ZMultiLangString::getText(unsigned index) const {
    if (index >= m_texts.size()) return ZString();
    if (!m_texts[index].loaded) load(m_texts[index]);
    return m_texts[index].text;
}

ZMultiLangString::ModuleResolver ZMultiLangString::setModuleResolver(ModuleResolver next) {
    ModuleResolver previous = std::move(resolver());
    resolver() = std::move(next);
    return previous;
}

void ZMultiLangString::load(const ResText& entry) {
    entry.loaded = true;
    void* instance = resolver() ? resolver()(entry.moduleName) : nullptr;
    if (instance)
        entry.text.loadResString(entry.id, instance);
    else
        entry.text.makeEmpty();
}
