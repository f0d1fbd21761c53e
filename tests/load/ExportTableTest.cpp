// The library exports its interface and nothing else: every symbol of its dynamic symbol table
// belongs to an exported class or function, and each of those that the library holds is there.
#include <cxxabi.h>
#include <elf.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "ModuleFiles.h"

namespace {

// The exported classes and free functions of the library.
const std::set<std::string> kExportedInterface = {
    "NkMdiModule",
    "NkActionCategory",
    "NKUsedActions",
    "NKMenuSettings",
    "NKToolbarsSettings",
    "NKAdditionalToolbarActions",
    "CUSTOM_TOOLBAR_DATA",
    "NKMruProjects",
    "NKHelp",
    "callHelp",
    "callMainHelp",
    "callErrorHelp",
    "NKShortTextManager",
    "NkCallingContext",
    "NkResourceSW",
    "convGuiStringToZString",
    "convZStringToGuiString",
    "ZCryptUtility",
    "DllMain",
};

// The compiler exports the standard library's template instantiations from every module.
const std::set<std::string> kStandardLibrary = {"std", "__gnu_cxx"};

class ElfFile {
  public:
    explicit ElfFile(const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        m_image.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        Elf64_Ehdr header = read<Elf64_Ehdr>(0);
        if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
            header.e_ident[EI_CLASS] != ELFCLASS64)
            throw std::runtime_error(file + " is not a 64-bit ELF file");
        for (unsigned i = 0; i < header.e_shnum; ++i)
            m_sections.push_back(read<Elf64_Shdr>(header.e_shoff + i * header.e_shentsize));
    }

    bool has(Elf64_Word type) const { return section(type) != nullptr; }

    // The names of the symbols that the table of that type (SHT_DYNSYM, SHT_SYMTAB) defines.
    std::vector<std::string> definedSymbols(Elf64_Word type) const {
        std::vector<std::string> names;
        const Elf64_Shdr* table = section(type);
        if (!table) return names;
        const Elf64_Shdr& strings = m_sections.at(table->sh_link);
        for (Elf64_Xword offset = 0; offset + sizeof(Elf64_Sym) <= table->sh_size;
             offset += sizeof(Elf64_Sym)) {
            Elf64_Sym symbol = read<Elf64_Sym>(table->sh_offset + offset);
            int kind = ELF64_ST_TYPE(symbol.st_info);
            if (symbol.st_shndx == SHN_UNDEF || symbol.st_name == 0 || kind == STT_FILE ||
                kind == STT_SECTION)
                continue;
            names.emplace_back(text(strings.sh_offset + symbol.st_name));
        }
        return names;
    }

  private:
    template <class T>
    T read(std::size_t offset) const {
        if (offset + sizeof(T) > m_image.size()) throw std::runtime_error("truncated ELF file");
        T value;
        std::memcpy(&value, m_image.data() + offset, sizeof(T));
        return value;
    }

    const char* text(std::size_t offset) const {
        if (offset >= m_image.size() ||
            !std::memchr(m_image.data() + offset, '\0', m_image.size() - offset))
            throw std::runtime_error("bad ELF string table");
        return m_image.data() + offset;
    }

    const Elf64_Shdr* section(Elf64_Word type) const {
        for (const Elf64_Shdr& section : m_sections)
            if (section.sh_type == type) return &section;
        return nullptr;
    }

    std::string m_image;
    std::vector<Elf64_Shdr> m_sections;
};

// AddressSanitizer marks each exported global with a symbol of its own.
constexpr char kSanitizerMarker[] = "__odr_asan.";

std::string demangle(std::string symbol) {
    if (symbol.rfind(kSanitizerMarker, 0) == 0) symbol.erase(0, std::strlen(kSanitizerMarker));
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> name(
        abi::__cxa_demangle(symbol.c_str(), nullptr, nullptr, &status), std::free);
    return status == 0 ? std::string(name.get()) : symbol;
}

// The outermost class, namespace or function that a demangled symbol belongs to: "vtable for
// NkMdiModule" and "NkMdiModule::baseInit()" belong to NkMdiModule, "void std::vector<...>::
// _M_realloc_insert<...>(...)" and "ZMultiLangString::ResText* std::__do_uninit_copy<...>(...)"
// to std.
std::string ownerOf(std::string symbol) {
    for (const char* prefix :
         {"vtable for ", "typeinfo for ", "typeinfo name for ", "VTT for ", "guard variable for ",
          "non-virtual thunk to ", "virtual thunk to ", "covariant return thunk to "})
        if (symbol.rfind(prefix, 0) == 0) symbol.erase(0, std::strlen(prefix));
    // A template function's return type comes first, up to the last blank before the arguments.
    int depth = 0;
    std::size_t begin = 0;
    std::size_t end = 0;
    for (; end < symbol.size() && !(depth == 0 && symbol[end] == '('); ++end) {
        char c = symbol[end];
        if (c == '<') ++depth;
        if (c == '>') --depth;
        if (depth == 0 && c == ' ') begin = end + 1;
    }
    for (std::size_t i = begin; i < end; ++i) {
        char c = symbol[i];
        if (c == '<') ++depth;
        if (c == '>') --depth;
        if (depth == 0 && symbol.compare(i, 2, "::") == 0) return symbol.substr(begin, i - begin);
    }
    return symbol.substr(begin, end - begin);
}

std::set<std::string> ownersOf(const std::vector<std::string>& symbols) {
    std::set<std::string> owners;
    for (const std::string& symbol : symbols) owners.insert(ownerOf(demangle(symbol)));
    return owners;
}

}  // namespace

TEST(ExportTable, HoldsOnlyTheExportedInterface) {
    ElfFile library(besidePlatform("libNKTools.so"));
    std::vector<std::string> exported = library.definedSymbols(SHT_DYNSYM);
    ASSERT_FALSE(exported.empty());
    for (const std::string& symbol : exported) {
        std::string owner = ownerOf(demangle(symbol));
        EXPECT_TRUE(kExportedInterface.count(owner) || kStandardLibrary.count(owner))
            << demangle(symbol) << " is exported";
    }

    std::set<std::string> exportedOwners = ownersOf(exported);
    EXPECT_TRUE(exportedOwners.count("DllMain"));
    if (!library.has(SHT_SYMTAB)) {
        GTEST_SKIP() << "stripped: the library's own names are unknown";
    }
    for (const std::string& owner : ownersOf(library.definedSymbols(SHT_SYMTAB))) {
        if (!kExportedInterface.count(owner)) continue;
        EXPECT_TRUE(exportedOwners.count(owner)) << owner << " is in the library, not exported";
    }
}
