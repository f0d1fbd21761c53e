// Help topics and error numbers from the input, shown through the recording HTML Help handler.
// Lines of the input: main help file, window type, info mode, topic, error number, error file,
// project error file (not stored when absent), then whether HTML Help answers its first and its
// second call with a window (non-empty line). Every request opens the main file first, gives
// back the window that gave, asks and reports only in "HelpInfo" boxes and leaves the working
// directory as it was.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "Afx.h"
#include "FuzzHost.h"
#include "NKHelp.h"
#include "WinTestHandlers.h"
#include "ZBaseException.h"
#include "ZSettings.h"

namespace {

const ZString kMainFileKey = L"USER.SYSTEM.GUI.HELP.MAIN_FILE_NAME";
const ZString kWindowKey = L"USER.SYSTEM.GUI.HELP.MAIN_WINDOW_NAME";
const ZString kInfoKey = L"USER.SYSTEM.GUI.HELP.INFO_STATUS";
const ZString kErrorFileKey = L"USER.SYSTEM.GUI.HELP.ERROR_FILE_NAME";
const ZString kPrjErrorFileKey = L"USER.SYSTEM.GUI.HELP.PRJ_ERROR_FILE_NAME";
constexpr std::size_t kErrorNumberLength = 7;

void setString(const ZString& key, const ZString& value) {
    ZSettings::addStringSetting(key, DS_STRING, nullptr, ZSettings::createMissing);
    ZSettings::setStringSetting(key, value, 0);
}

void store(const std::vector<ZString>& lines) {
    setString(kMainFileKey, fuzz_host::lineAt(lines, 0));
    setString(kWindowKey, fuzz_host::lineAt(lines, 1));
    unsigned mode = 0;
    if (fuzz_host::lineAt(lines, 2).get(mode)) {
        ZSettings::addUIntSetting(kInfoKey, DS_UINT, nullptr, ZSettings::createMissing);
        ZSettings::setUIntSetting(kInfoKey, mode, 0);
    }
    setString(kErrorFileKey, fuzz_host::lineAt(lines, 5));
    if (lines.size() > 6) setString(kPrjErrorFileKey, lines[6]);
}

HWND answerWindow() {
    static CWnd window;
    if (!window.GetSafeHwnd()) window.Create(nullptr, L"Help", 0, RECT{}, nullptr, 0);
    return window.GetSafeHwnd();
}

class Request {
  public:
    explicit Request(const std::vector<ZString>& lines) {
        for (std::size_t line = 7; line < 9; ++line)
            m_help.answers.push_back(fuzz_host::lineAt(lines, line).isEmpty() ? nullptr
                                                                              : answerWindow());
        m_firstAnswer = m_help.answers.front();
    }

    template <class Call>
    void check(Call call) {
        std::filesystem::path directory = std::filesystem::current_path();
        HWND shown = nullptr;
        try {
            shown = call();
        } catch (ZBaseException& fault) {
            fault.fixMessage();
        }
        fuzz_host::require(std::filesystem::current_path() == directory);
        fuzz_host::require(shown == nullptr || shown == m_firstAnswer);
        if (shown) fuzz_host::require(!m_help.calls.empty() && !m_help.calls[0].caller);
        for (const MessageBoxRecorder::Call& box : m_boxes.calls)
            fuzz_host::require(box.caption == L"HelpInfo");
    }

    std::size_t helpCalls() const { return m_help.calls.size(); }

  private:
    HtmlHelpRecorder m_help;
    MessageBoxRecorder m_boxes;
    HWND m_firstAnswer = nullptr;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_host::start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<ZString> lines = fuzz_host::lines(data, size);
    fuzz_host::clearStore();
    store(lines);
    {
        Request topic(lines);
        topic.check([&] { return NKHelp::callHelpTopic(fuzz_host::lineAt(lines, 3)); });
        fuzz_host::require(topic.helpCalls() == 2);
    }
    // The library sees the number up to its first zero character.
    ZString number(fuzz_host::lineAt(lines, 4).c_str());
    Request error(lines);
    error.check([&] { return NKHelp::callErrorHelp(number.c_str(), L"text"); });
    if (number.size() != kErrorNumberLength) fuzz_host::require(error.helpCalls() == 0);
    return 0;
}
