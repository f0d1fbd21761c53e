// The host program: loads a settings file into the store and prints what it holds.
#include <cstdio>
#include <list>

#include "ZBaseException.h"
#include "ZSNodeHandle.h"
#include "ZSettings.h"

namespace {

void printNode(const ZSNodeHandle& node) {
    std::list<ZString> names;
    ZSettings::getListOfSettings(names, node, false);
    for (const ZString& name : names) {
        ZString key = node.getPath().isEmpty() ? name : node.getPath() + L"." + name;
        unsigned count = ZSettings::getCountOfValues(key);
        for (unsigned i = 0; i < count; ++i)
            std::printf("%s[%u] = %s\n", key.toUtf8().c_str(), i,
                        ZSettings::getStringSetting(key, i).toUtf8().c_str());
    }
    ZSettings::getListOfNodes(names, node, false);
    for (const ZString& name : names) printNode(node.getSubNode(name));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s SETTINGS.xml\n", argv[0]);
        return 2;
    }
    try {
        ZSettings::readSettings(ZString::fromFileName(argv[1]), ZSettings::createMissing,
                                ZString());
        printNode(ZSNodeHandle(ZString()));
    } catch (const ZBaseException& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
