// The installation's base directory, set by the host or taken as the parent of the program's
// directory.
#include "ZOrbPath.h"

#include <filesystem>
#include <optional>

namespace {

std::optional<ZString>& configuredBase() {
    static std::optional<ZString> base;
    return base;
}

ZString withoutTrailingSeparators(ZString path) {
    while (path.size() > 1 && (path.back() == L'/' || path.back() == L'\\')) path.pop_back();
    return path;
}

ZString programDirectory() {
    std::error_code error;
    std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return ZString(".");
    return ZString::fromFileName(program.parent_path().string());
}

}  // namespace

ZString getOrbPath(bool installationBase) {
    if (!installationBase) return programDirectory();
    if (configuredBase()) return *configuredBase();
    std::filesystem::path parent =
        std::filesystem::path(programDirectory().toFileName()).parent_path();
    return withoutTrailingSeparators(ZString::fromFileName(parent.string()));
}

void setOrbPath(const ZString& baseDirectory) {
    configuredBase() = withoutTrailingSeparators(baseDirectory);
}
