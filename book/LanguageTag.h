#pragma once
// Well-formed language tags (BCP 47, which RFC 3066 tags also satisfy), as the package
// document's dc:language requires them.
#include <string>

namespace epub {

// True for a tag such as "en", "de-DE", "pt-BR", "zh-Hant-TW", "x-klingon" or "i-klingon": the
// syntax of BCP 47 (language, script, region, variants, extensions, private use, and the
// grandfathered tags); letter case does not matter. Whether the subtags are registered is not
// checked.
bool isLanguageTag(const std::u16string& tag);

}  // namespace epub
