// The process's working directory, told and changed.
#include "ZDir.h"

#include <unistd.h>

#include <climits>
#include <vector>

#include "ZFileName.h"

bool ZDir::getCurrentDirectory(ZString& directory) {
    std::vector<char> buffer(PATH_MAX);
    if (!::getcwd(buffer.data(), buffer.size())) return false;
    directory = ZString::fromFileName(buffer.data());
    return true;
}

bool ZDir::chdir(const ZString& directory) {
    ZString path = ZFileName(directory).getFullName();
    return !path.empty() && ::chdir(path.toFileName().c_str()) == 0;
}
