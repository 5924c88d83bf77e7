// Conversion of text between character encodings through the C library's iconv.
#include "platform/CharsetConverter.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

namespace platform {

namespace {

// iconv_open's failure value.
const iconv_t kNoDescriptor = reinterpret_cast<iconv_t>(-1);
// The output grows in steps of at least this many bytes.
constexpr std::size_t kMinimumGrowth = 256;

}  // namespace

CharsetConverter::CharsetConverter(const std::string& from, const std::string& to)
    : descriptor_(::iconv_open(to.c_str(), from.c_str())) {
    if (descriptor_ == kNoDescriptor) throw std::system_error(errno, std::generic_category(), "iconv_open " + from);
}

CharsetConverter::~CharsetConverter() { ::iconv_close(static_cast<iconv_t>(descriptor_)); }

CharsetConverter::Result CharsetConverter::convert(std::string_view input, std::size_t unit) {
    const iconv_t cd = static_cast<iconv_t>(descriptor_);
    ::iconv(cd, nullptr, nullptr, nullptr, nullptr);
    Result result;
    std::string& out = result.text;
    out.resize(input.size() + input.size() / 2 + kMinimumGrowth);
    std::size_t written = 0;
    char* in = const_cast<char*>(input.data());
    std::size_t inLeft = input.size();
    bool flushing = false;
    for (;;) {
        char* to = &out[written];
        std::size_t outLeft = out.size() - written;
        // The last call, with no input, writes what a stateful encoding still holds.
        const std::size_t done =
            flushing ? ::iconv(cd, nullptr, nullptr, &to, &outLeft) : ::iconv(cd, &in, &inLeft, &to, &outLeft);
        const int error = done == static_cast<std::size_t>(-1) ? errno : 0;
        written = out.size() - outLeft;
        if (error == E2BIG) {
            out.resize(out.size() + std::max(out.size() / 2, kMinimumGrowth));
            continue;
        }
        if (error == EILSEQ) {
            const std::size_t skip = std::min(std::max<std::size_t>(unit, 1), inLeft);
            in += skip;
            inLeft -= skip;
            ++result.skipped;
            continue;
        }
        if (error == EINVAL) {
            // An incomplete sequence at the end of the input.
            inLeft = 0;
            ++result.skipped;
            continue;
        }
        if (error != 0) throw std::system_error(error, std::generic_category(), "iconv");
        if (flushing) break;
        flushing = true;
    }
    out.resize(written);
    return result;
}

}  // namespace platform
