// The password and the texts of encrypt and decrypt out of every other reach: no block the
// program frees still holds them, and no core dump or other process can read them meanwhile.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>

#include "ProgramRun.h"
#include "ReferenceCrypto.h"
#include "TempDir.h"

namespace {

const std::string kSamples = NKHOST_SAMPLE_DIR;

std::vector<std::string> onSamples(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(),
                     {"--station", kSamples + "/station.xml", "--user", kSamples + "/user.xml"});
    return arguments;
}

struct Secret {
    std::string name;
    std::u32string text;
};

std::u16string utf16Of(std::u32string_view text) {
    std::u16string units;
    for (char32_t c : text) {
        if (c < 0x10000) {
            units.push_back(static_cast<char16_t>(c));
        } else {
            units.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
            units.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        }
    }
    return units;
}

std::string utf8Of(std::u32string_view text) {
    std::string bytes;
    for (char32_t c : text) {
        if (c < 0x80) {
            bytes.push_back(static_cast<char>(c));
            continue;
        }
        int trail = c < 0x800 ? 1 : c < 0x10000 ? 2 : 3;
        static constexpr unsigned char kLead[] = {0, 0xC0, 0xE0, 0xF0};
        bytes.push_back(static_cast<char>(kLead[trail] | (c >> (6 * trail))));
        for (int k = trail - 1; k >= 0; --k)
            bytes.push_back(static_cast<char>(0x80 | ((c >> (6 * k)) & 0x3F)));
    }
    return bytes;
}

// The UTF-16 code units of the text, one in each wchar_t, as the program's texts hold them.
std::wstring wideOf(std::u32string_view text) {
    std::u16string units = utf16Of(text);
    return std::wstring(units.begin(), units.end());
}

template <class Char>
std::string bytesOf(const std::basic_string<Char>& text) {
    return std::string(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(Char));
}

// The program run with FreedBlockWatch preloaded, searching each block it frees for the first
// characters of each secret (a buffer that grew leaves its first part behind) in UTF-8, UTF-16
// and as wide characters.
class FreedBlockWatch {
  public:
    explicit FreedBlockWatch(const std::vector<Secret>& secrets)
        : m_patterns(m_dir.file("patterns")), m_report(m_dir.file("report")) {
        std::ofstream out(m_patterns, std::ios::binary);
        for (const Secret& secret : secrets) {
            std::u32string start = secret.text.substr(0, 8);
            writePattern(out, secret.name + " in UTF-8", utf8Of(start));
            writePattern(out, secret.name + " in UTF-16", bytesOf(utf16Of(start)));
            writePattern(out, secret.name + " in wide characters", bytesOf(wideOf(start)));
        }
    }

    ProgramResult run(const std::vector<std::string>& arguments, const std::string& input) {
        // A run that never got the watch leaves no report, rather than the last run's.
        std::filesystem::remove(m_report);
        ::setenv("LD_PRELOAD", NKHOST_FREED_BLOCK_WATCH, 1);
        ::setenv("NKTOOLS_WATCH_SECRETS", m_patterns.c_str(), 1);
        ::setenv("NKTOOLS_WATCH_REPORT", m_report.c_str(), 1);
        ProgramResult result = runProgram(arguments, input);
        for (const char* name : {"LD_PRELOAD", "NKTOOLS_WATCH_SECRETS", "NKTOOLS_WATCH_REPORT"})
            ::unsetenv(name);
        return result;
    }

    // False when another allocator (a memory checker's) takes the place of the watch's.
    bool inPlace() {
        run({"--version"}, "");
        return report().rfind("in place\n", 0) == 0;
    }

    // Each secret found in a freed block, one a line, after the line that tells the watch ran.
    std::string report() const { return TempDir::read(m_report); }

  private:
    static void writePattern(std::ofstream& out, const std::string& name,
                             const std::string& bytes) {
        for (const std::string* field : {&name, &bytes}) {
            auto size = static_cast<std::uint32_t>(field->size());
            out.write(reinterpret_cast<const char*>(&size), sizeof size);
            out << *field;
        }
    }

    TempDir m_dir;
    std::string m_patterns, m_report;
};

std::string textFormOf(std::u32string_view text, std::u32string_view password) {
    std::wstring form = reference::encrypt(wideOf(text), wideOf(password));
    return std::string(form.begin(), form.end());
}

struct WatchedRun {
    const char* command;
    std::string input;
    std::string output;
};

TEST(SecretsTest, NoBlockTheProgramFreesHoldsThePasswordOrTheText) {
    const Secret password{"the password", U"Brückenpfeiler-7"};
    const Secret text{"the text", U"Grüße aus Köln – 5 € ✓ 🌉"};
    FreedBlockWatch watch({password, text});
    if (!watch.inPlace()) GTEST_SKIP() << "another allocator is in place (a memory checker)";
    TempDir dir;
    std::string passwordFile = dir.write("password.txt", utf8Of(password.text) + "\n");
    // Decryption stops at a NUL: the text after it stays in the decrypted buffer.
    const std::u32string behindNul = U"ok" + std::u32string(1, U'\0') + text.text;
    const std::vector<WatchedRun> runs = {
        {"encrypt", utf8Of(text.text) + "\n", textFormOf(text.text, password.text) + "\n"},
        {"decrypt", textFormOf(text.text, password.text), utf8Of(text.text) + "\n"},
        {"decrypt", textFormOf(behindNul, password.text), "ok\n"},
    };
    for (const WatchedRun& run : runs) {
        ProgramResult result =
            watch.run(onSamples({run.command, "--password-file", passwordFile}), run.input);
        EXPECT_EQ(result.exitStatus, 0) << result.err;
        EXPECT_EQ(result.out, run.output) << run.command;
        EXPECT_EQ(watch.report(), "in place\n") << run.command << " freed blocks holding these";
    }
}

uid_t ownerOf(const std::string& file) {
    struct stat status {};
    return ::stat(file.c_str(), &status) == 0 ? status.st_uid : static_cast<uid_t>(-1);
}

TEST(SecretsTest, AtThePasswordPromptTheProgramLeavesNoCoreAndIsNotDumpable) {
    // The files in /proc of a process that is not dumpable belong to root, so the program runs
    // as another user than root.
    const uid_t user = ::getuid() == 0 ? 65534 : ::getuid();
    for (const char* command : {"encrypt", "decrypt"}) {
        TerminalProgram program(onSamples({command}), user);
        std::string shown;
        ASSERT_TRUE(program.readUntil("Password: ", shown)) << shown;
        std::string proc = "/proc/" + std::to_string(program.pid());
        std::string limits = TempDir::read(proc + "/limits");
        EXPECT_TRUE(std::regex_search(limits, std::regex("\nMax core file size +0 +0 ")))
            << command << "\n"
            << limits;
        EXPECT_EQ(ownerOf(proc + "/status"), 0u) << command << " is dumpable";
    }
}

}  // namespace
