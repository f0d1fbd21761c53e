// Texts from the input read as numbers by ZString::get: true only for decimal digits of a value
// below 2^32, which then writes back as the same digits without leading zeros; false leaves the
// value alone.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzHost.h"

namespace {

const std::wstring kMaxDigits = L"4294967295";

bool isDecimalNumber(const ZString& text) {
    if (text.isEmpty()) return false;
    for (wchar_t unit : text)
        if (unit < L'0' || unit > L'9') return false;
    std::wstring digits = text.substr(std::min(text.find_first_not_of(L'0'), text.size() - 1));
    return digits.size() < kMaxDigits.size() ||
           (digits.size() == kMaxDigits.size() && digits <= kMaxDigits);
}

void check(const ZString& text) {
    unsigned value = 0xA5A5A5A5u;
    bool read = text.get(value);
    fuzz_host::require(read == isDecimalNumber(text));
    if (!read) {
        fuzz_host::require(value == 0xA5A5A5A5u);
        return;
    }
    ZString written;
    written.set(value);
    std::wstring::size_type significant = text.find_first_not_of(L'0');
    fuzz_host::require(written ==
                       (significant == ZString::npos ? ZString(L"0") : text.mid(significant)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    for (const ZString& line : fuzz_host::lines(data, size)) check(line);
    return 0;
}
