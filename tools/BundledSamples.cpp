// Where the bundled samples lie, and whether a file is one of them.
#include "BundledSamples.h"

#include <algorithm>
#include <filesystem>

namespace {

// Found from the program's own place, so that no path is compiled in.
std::string findSampleDirectory() {
    std::error_code error;
    std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    std::filesystem::path samples = program.parent_path().parent_path() / "share/nktools/sample";
    std::filesystem::path resolved = std::filesystem::weakly_canonical(samples, error);
    return (error ? samples : resolved).string();
}

}  // namespace

const std::string& bundledSampleDirectory() {
    static const std::string directory = findSampleDirectory();
    return directory;
}

bool insideBundledSamples(const std::string& file) {
    std::error_code error;
    std::filesystem::path samples =
        std::filesystem::weakly_canonical(bundledSampleDirectory(), error);
    if (error) return false;
    std::filesystem::path target = std::filesystem::weakly_canonical(file, error);
    if (error) return false;
    return std::mismatch(samples.begin(), samples.end(), target.begin(), target.end()).first ==
           samples.end();
}
