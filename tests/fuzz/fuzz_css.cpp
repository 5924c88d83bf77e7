// Style text as the import reads and rewrites it: the tokens cover the text one after the
// other, every reference rewritten reads back as what it was rewritten to, and the rule filter
// and the declaration split take any text.
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <string>

#include "markup/css/CssReferences.h"
#include "markup/css/CssRuleFilter.h"
#include "markup/css/CssTokenizer.h"
#include "markup/css/StyleRuleText.h"
#include "platform/Strings.h"

namespace {

[[noreturn]] void fault(const char* what) {
    std::fprintf(stderr, "fuzz_css: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string css(reinterpret_cast<const char*>(data), size);
    std::size_t at = 0;
    for (const epub::CssToken& token : epub::cssTokens(css)) {
        if (token.begin != at || token.end <= token.begin) fault("the tokens do not follow one another");
        at = token.end;
    }
    if (at != css.size()) fault("the tokens do not reach the end of the text");

    // Every reference becomes "r" followed by what it was: it must read back so.
    std::string urls;
    const std::string rewritten = epub::rewriteCssReferences(css, [&urls](const std::string& url, bool) {
        urls += url + '\n';
        return epub::CssRewrite{epub::CssRewrite::Action::Replace, "r" + url};
    });
    std::string again;
    epub::rewriteCssReferences(rewritten, [&again](const std::string& url, bool) {
        again += url.substr(1) + '\n';
        return epub::CssRewrite{};
    });
    if (again != urls) fault("a rewritten reference does not read back as written");

    epub::dropRulesWithDigitNames(css);
    const std::u16string wide = platform::fromUtf8(css);
    if (!wide.empty()) epub::declarationsOf(wide);
    return 0;
}
