// Loading a settings file while memory runs out: at every allocation of the load, the store
// reports that memory ran out, takes no valid file for a damaged one and stays as it was.
#include <new>
#include <string>

#include "SettingsTestSupport.h"
#include "WatchedAllocations.h"
#include "ZSettingsDocument.h"
#include "ZSettingsFileDamage.h"

namespace watch = watched_allocations;

namespace {

// Writes the settings directly under path, one line each, then calls itself for each child node.
// An empty path is the root. A setting with two values gives "USER.GUI.Colour=blue;green;", so a
// changed count of values shows as well as a changed value.
void appendNode(const ZString& path, std::string& out) {
    std::list<ZString> names;
    ZSettings::getListOfSettings(names, ZSNodeHandle(path), false);
    auto keyOf = [&path](const ZString& name) { return path.empty() ? name : path + L"." + name; };
    for (const ZString& name : names) {
        out += keyOf(name).toUtf8() + "=";
        for (unsigned i = 0; i < ZSettings::getCountOfValues(keyOf(name)); ++i)
            out += ZSettings::getStringSetting(keyOf(name), i).toUtf8() + ";";
        out += "\n";
    }
    ZSettings::getListOfNodes(names, ZSNodeHandle(path), false);
    for (const ZString& name : names) appendNode(keyOf(name), out);
}

// The whole store, setting by setting.
std::string storeContent() {
    std::string out;
    appendNode(ZString(), out);
    return out;
}

class SettingsMemory : public SettingsTest {
  protected:
    void SetUp() override {
        // Skipping returns from SetUp at once, so the test body does not run, but gtest still
        // calls TearDown.
        if (!watch::inPlace()) GTEST_SKIP() << "another allocator is in place (a memory checker)";
        SettingsTest::SetUp();
    }
    void TearDown() override {
        // An exception that failEachAllocation does not catch leaves it before it disarms the
        // watch, so that is done here, ahead of the base teardown.
        watch::reset();
        SettingsTest::TearDown();
    }
};

// What each k-th failing allocation did to a load; the load runs clean once k passes its count.
template <typename Load>
void failEachAllocation(Load load) {
    // If a load makes 3 allocations, the passes with k = 1, 2 and 3 each fail one, and the pass
    // with k = 4 runs clean and ends the loop. The upper bound turns a load that never runs clean
    // into a test failure instead of an endless loop.
    for (unsigned k = 1; k < 100000; ++k) {
        // Taken before the watch is armed, because building this string allocates too.
        std::string before = storeContent();
        watch::failAllocation(k);
        std::string refusal;
        try {
            load();
        } catch (const ZSettingsFileDamage& damage) {
            refusal = std::string("taken for damage: ") + damage.what();
        } catch (const ZBaseException& error) {
            refusal = error.what();
        }
        bool failed = watch::allocationFailed();
        // Disarmed before the checks, since storeContent and the failure messages allocate.
        watch::failAllocation(0);
        if (!failed) {
            EXPECT_EQ(refusal, "") << "after " << k - 1 << " allocations";
            return;
        }
        // An empty refusal fails here too, so a load that hides a failed allocation and carries on
        // is caught.
        EXPECT_NE(refusal.find(": out of memory"), std::string::npos) << k << ": " << refusal;
        EXPECT_EQ(storeContent(), before) << k;
    }
    ADD_FAILURE() << "never ran clean";
}

std::string fileWithEveryKindOfElement(const TempDir& dir) {
    return dir.write(
        "user.xml",
        "<settings><node name=\"USER\"><node name=\"GUI\">"
        "<setting name=\"Colour\" type=\"DS_STRING\"><value>blue</value><value>green</value>"
        "</setting><setting name=\"Count\" type=\"DS_UINT\"><value>6</value></setting>"
        "<setting name16=\"00410009\" type=\"DS_STRING\"><value16>001b</value16></setting>"
        "</node></node></settings>");
}

TEST_F(SettingsMemory, ALoadThatRunsOutOfMemoryIsRefusedAndLeavesTheStoreAsItWas) {
    // Lies under the same node as the file's settings, so the comparison has content to lose and
    // the last check shows that loading adds to the node.
    addString(L"USER.before", {L"kept"});
    // The arguments are built outside the lambda, so building them is not among the allocations
    // made to fail.
    const ZString file = ZString::fromUtf8(fileWithEveryKindOfElement(dir));
    const ZString top;
    failEachAllocation([&] { ZSettings::readSettings(file, ZSettings::createMissing, top); });
    // The last pass of failEachAllocation is a complete load, so the file's settings are in the
    // store by now.
    EXPECT_EQ(ZSettings::getStringSetting(L"USER.GUI.Colour", 1), L"green");
    EXPECT_EQ(ZSettings::getStringSetting(L"USER.before", 0), L"kept");
}

// Long enough that libxml2 reads it.
TEST_F(SettingsMemory, ALongLoadThatRunsOutOfMemoryIsRefusedAndLeavesTheStoreAsItWas) {
    std::string text = "<settings><node name=\"USER\">";
    // Each setting takes about 262 bytes, so 64 KiB is reached after 250 of them, s0 to s249.
    for (int i = 0; text.size() < (std::size_t(64) << 10); ++i)
        text += "<setting name=\"s" + std::to_string(i) + "\" type=\"DS_STRING\"><value>" +
                std::string(200, 'v') + "</value></setting>";
    text += "</node></settings>";
    addString(L"USER.before", {L"kept"});
    const ZString file = ZString::fromUtf8(dir.write("long.xml", text));
    const ZString top;
    failEachAllocation([&] { ZSettings::readSettings(file, ZSettings::createMissing, top); });
    EXPECT_EQ(ZSettings::getStringSetting(L"USER.s0", 0), ZString(std::wstring(200, L'v')));
    EXPECT_EQ(ZSettings::getStringSetting(L"USER.before", 0), L"kept");
}

TEST_F(SettingsMemory, ParsingADocumentThatRunsOutOfMemoryIsNoDamage) {
    std::string text = TempDir::read(fileWithEveryKindOfElement(dir));
    const ZString name(L"user.xml");
    // The temporary is built and destroyed within each pass. What counts here is the message: the
    // unfinished parse must report memory, not damage.
    failEachAllocation([&] { ZSettingsDocument(name, text); });
}

}  // namespace
