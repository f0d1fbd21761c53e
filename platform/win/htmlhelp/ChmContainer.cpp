// Opening a compiled help file's container with libmspack from memory, and reading its entries
// by name.
#include "ChmContainer.h"

#include <mspack.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "FileBytes.h"

namespace {

std::string lowerAscii(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
    return text;
}

// What libmspack opens: the container's bytes, or the buffer an entry expands into. libmspack
// hands the "file name" it was given back to open, so a name is the address of one of these.
struct MemoryFile {
    const std::string* input = nullptr;
    std::string* output = nullptr;
    std::size_t position = 0;
};

struct OpenFile {
    MemoryFile* file;
    std::size_t position;
};

mspack_file* openFile(mspack_system*, const char* name, int mode) {
    auto* file = reinterpret_cast<MemoryFile*>(const_cast<char*>(name));
    if ((mode == MSPACK_SYS_OPEN_READ) != (file->input != nullptr)) return nullptr;
    return reinterpret_cast<mspack_file*>(new OpenFile{file, 0});
}

void closeFile(mspack_file* handle) {
    delete reinterpret_cast<OpenFile*>(handle);
}

int readFile(mspack_file* handle, void* buffer, int bytes) {
    auto* open = reinterpret_cast<OpenFile*>(handle);
    const std::string* input = open->file->input;
    if (!input || bytes < 0) return -1;
    std::size_t count = std::min(static_cast<std::size_t>(bytes),
                                 input->size() - std::min(open->position, input->size()));
    if (count) std::memcpy(buffer, input->data() + open->position, count);
    open->position += count;
    return static_cast<int>(count);
}

int writeFile(mspack_file* handle, void* buffer, int bytes) {
    auto* open = reinterpret_cast<OpenFile*>(handle);
    std::string* output = open->file->output;
    if (!output || bytes < 0 ||
        output->size() + static_cast<std::size_t>(bytes) > ChmContainer::kMaxEntrySize)
        return -1;
    output->append(static_cast<const char*>(buffer), static_cast<std::size_t>(bytes));
    return bytes;
}

int seekFile(mspack_file* handle, off_t offset, int mode) {
    auto* open = reinterpret_cast<OpenFile*>(handle);
    if (!open->file->input) return -1;
    off_t size = static_cast<off_t>(open->file->input->size());
    off_t base = mode == MSPACK_SYS_SEEK_START ? 0
                 : mode == MSPACK_SYS_SEEK_CUR ? static_cast<off_t>(open->position)
                                               : size;
    if (offset > size - base || base + offset < 0) return -1;
    open->position = static_cast<std::size_t>(base + offset);
    return 0;
}

off_t tellFile(mspack_file* handle) {
    return static_cast<off_t>(reinterpret_cast<OpenFile*>(handle)->position);
}

// libmspack's warnings about a damaged file are not ours to print.
void quiet(mspack_file*, const char*, ...) {}

void* allocate(mspack_system*, size_t bytes) {
    return std::malloc(bytes);
}

void release(void* memory) {
    std::free(memory);
}

void copy(void* source, void* destination, size_t bytes) {
    std::memmove(destination, source, bytes);
}

mspack_system memorySystem{openFile, closeFile, readFile, writeFile, seekFile, tellFile,
                           quiet,    allocate,  release,  copy,      nullptr};

std::string reasonOf(int error) {
    switch (error) {
        case MSPACK_ERR_NOMEMORY:
            return "out of memory";
        case MSPACK_ERR_SIGNATURE:
            return "it is no compiled help file";
        default:
            return "the file is damaged";
    }
}

}  // namespace

// Released also when the constructor throws.
struct ChmContainer::Library {
    MemoryFile input;
    mschm_decompressor* decompressor = nullptr;
    mschmd_header* header = nullptr;

    ~Library() {
        if (header) decompressor->close(decompressor, header);
        if (decompressor) mspack_destroy_chm_decompressor(decompressor);
    }
};

ChmContainer::ChmContainer(const std::string& fileName)
    : m_fileName(fileName), m_library(std::make_unique<Library>()) {
    file_bytes::Outcome outcome = file_bytes::read(fileName, m_bytes);
    if (!outcome)
        throw std::runtime_error(fileName + ": cannot read: " + file_bytes::describe(outcome));
    open();
}

ChmContainer::ChmContainer(const std::string& fileName, std::string bytes)
    : m_fileName(fileName), m_bytes(std::move(bytes)), m_library(std::make_unique<Library>()) {
    open();
}

void ChmContainer::open() {
    m_library->input.input = &m_bytes;
    m_library->decompressor = mspack_create_chm_decompressor(&memorySystem);
    if (!m_library->decompressor) throw std::runtime_error(m_fileName + ": out of memory");
    m_library->header = m_library->decompressor->open(m_library->decompressor,
                                                      reinterpret_cast<char*>(&m_library->input));
    if (!m_library->header)
        throw std::runtime_error(
            m_fileName + ": " +
            reasonOf(m_library->decompressor->last_error(m_library->decompressor)));
    for (mschmd_file* entry = m_library->header->files; entry; entry = entry->next)
        m_entries.emplace(lowerAscii(entry->filename), entry);
}

std::vector<std::string> ChmContainer::names() const {
    std::vector<std::string> names;
    for (const auto& [lower, entry] : m_entries)
        names.push_back(static_cast<mschmd_file*>(entry)->filename);
    return names;
}

ChmContainer::~ChmContainer() = default;

bool ChmContainer::has(const std::string& name) const {
    return m_entries.count(lowerAscii(name)) != 0;
}

std::string ChmContainer::read(const std::string& name) const {
    auto found = m_entries.find(lowerAscii(name));
    if (found == m_entries.end()) throw std::runtime_error(m_fileName + ": there is no " + name);
    auto* entry = static_cast<mschmd_file*>(found->second);
    if (entry->length < 0 || static_cast<std::uint64_t>(entry->length) > kMaxEntrySize)
        throw std::runtime_error(m_fileName + ": " + name + " is too large");
    std::string bytes;
    MemoryFile output;
    output.output = &bytes;
    int error = m_library->decompressor->extract(m_library->decompressor, entry,
                                                 reinterpret_cast<char*>(&output));
    if (error != MSPACK_ERR_OK)
        throw std::runtime_error(m_fileName + ": " + name + " cannot be read: " + reasonOf(error));
    return bytes;
}
