// Preloaded into the host program by its tests: every block given back through free or realloc
// is searched first for the byte patterns of the file NKTOOLS_WATCH_SECRETS. The file
// NKTOOLS_WATCH_REPORT gets "in place" once a block went through here (a memory checker's
// allocator would take the place of these functions), then the name of each pattern found.
// It allocates nothing itself, so that it never calls back into the allocator it watches.
#include <fcntl.h>
#include <malloc.h>
#include <string.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

extern "C" {
void* __libc_malloc(std::size_t size);
void __libc_free(void* block);
}

namespace {

struct Pattern {
    const char* name;
    std::uint32_t nameSize;
    const char* bytes;
    std::uint32_t size;
    bool found;
};

constexpr std::size_t kMaxPatterns = 32;

// The secrets file: for each pattern its name and its bytes, each after its size (32 bits).
char g_file[1 << 16];
Pattern g_patterns[kMaxPatterns];
std::size_t g_patternCount = 0;
int g_report = -1;
bool g_inPlaceTold = false;

void report(const char* text, std::size_t size) {
    if (g_report >= 0 && ::write(g_report, text, size) < 0) g_report = -1;
}

std::size_t readWhole(const char* path) {
    int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    std::size_t size = 0;
    ssize_t count = 0;
    while (size < sizeof g_file && (count = ::read(fd, g_file + size, sizeof g_file - size)) > 0)
        size += static_cast<std::size_t>(count);
    ::close(fd);
    return size;
}

// A field of the file after its size; false when the file ends first.
bool takeField(std::size_t fileSize, std::size_t& at, const char*& field, std::uint32_t& size) {
    if (fileSize - at < sizeof size) return false;
    ::memcpy(&size, g_file + at, sizeof size);
    at += sizeof size;
    if (fileSize - at < size) return false;
    field = g_file + at;
    at += size;
    return true;
}

void readPatterns(const char* path) {
    std::size_t fileSize = readWhole(path), at = 0;
    while (g_patternCount < kMaxPatterns) {
        Pattern& pattern = g_patterns[g_patternCount];
        if (!takeField(fileSize, at, pattern.name, pattern.nameSize) ||
            !takeField(fileSize, at, pattern.bytes, pattern.size) || pattern.size == 0)
            return;
        ++g_patternCount;
    }
}

__attribute__((constructor)) void startWatching() {
    const char* secrets = std::getenv("NKTOOLS_WATCH_SECRETS");
    const char* reportFile = std::getenv("NKTOOLS_WATCH_REPORT");
    if (!secrets || !reportFile) return;
    readPatterns(secrets);
    g_report = ::open(reportFile, O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0600);
}

void search(void* block) {
    if (!g_inPlaceTold && g_report >= 0) {
        g_inPlaceTold = true;
        report("in place\n", 9);
    }
    std::size_t size = malloc_usable_size(block);
    for (std::size_t i = 0; i < g_patternCount; ++i) {
        Pattern& pattern = g_patterns[i];
        if (pattern.found || !::memmem(block, size, pattern.bytes, pattern.size)) continue;
        pattern.found = true;
        report(pattern.name, pattern.nameSize);
        report("\n", 1);
    }
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void free(void* block) {
    if (block) search(block);
    __libc_free(block);
}

// Always moves the block, so that the block left behind is searched as any freed one.
extern "C" __attribute__((visibility("default"))) void* realloc(void* block, std::size_t size) {
    void* moved = __libc_malloc(size ? size : 1);
    if (!moved || !block) return moved;
    std::size_t kept = malloc_usable_size(block);
    ::memcpy(moved, block, kept < size ? kept : size);
    free(block);
    return moved;
}
