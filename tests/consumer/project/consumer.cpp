// A tiny host: it starts as an application does, loads the library and uses it through its
// exported classes, its resources and the settings store.
#include <cstdio>

#include <NKTools/AfModule.h>
#include <NKTools/CWinApp.h>
#include <NKTools/WinApi.h>
#include <NKTools/ZCryptUtility.h>
#include <NKTools/ZSettings.h>

namespace {

int fail(const char* what) {
    std::fprintf(stderr, "nkconsumer: %s\n", what);
    return 1;
}

bool roundTrips(const ZString& text) {
    ZCryptUtility crypt;
    ZString encrypted, decrypted;
    return crypt.encryptString(text, encrypted, L"Kennwort") &&
           encrypted.size() == 4 * text.size() &&
           crypt.decryptString(encrypted, decrypted, L"Kennwort") && decrypted == text;
}

}  // namespace

int main() {
    CWinApp application(L"nkconsumer");
    HINSTANCE library = LoadLibraryW(L"NKTools.dll");
    if (!library) return fail("the library does not load");
    AfModule* module = AfModule::findModule(L"NKTools");
    if (!module || !module->baseInit()) return fail("the library's module does not start");
    // The name of category 1, from the library's resource module.
    ZString category;
    if (!category.loadResString(1, module->getResourceHandle()) || category.isEmpty())
        return fail("the library's resource module has no strings");
    ZSettings::addStringSetting(L"USER.Consumer.Greeting", DS_STRING, nullptr,
                                ZSettings::noCreation);
    ZSettings::setStringSetting(L"USER.Consumer.Greeting", L"Grüß Gott", 0);
    if (ZSettings::getStringSetting(L"USER.Consumer.Greeting", 0) != ZString(L"Grüß Gott"))
        return fail("the settings store does not keep a value");
    if (!roundTrips(L"Brückenlager")) return fail("encryption does not round-trip");
    module->baseExit();
    FreeLibrary(library);
    std::puts("nkconsumer: ok");
    return 0;
}
