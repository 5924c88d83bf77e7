// Leaving out of UTF-8 text the characters that an XML 1.0 document cannot hold.
#include "markup/text/XmlTextFilter.h"

namespace epub {

namespace {

// The lead byte of U+D000 to U+DFFF in UTF-8; second bytes from 0xA0 on are the surrogates.
constexpr unsigned char kSurrogateLead = 0xED;
constexpr unsigned char kFirstSurrogateSecond = 0xA0;
// U+FFFE and U+FFFF are EF BF BE and EF BF BF.
constexpr unsigned char kNonCharacterLead = 0xEF;
constexpr unsigned char kNonCharacterSecond = 0xBF;
constexpr unsigned char kFirstNonCharacterThird = 0xBE;

bool isAllowedControl(unsigned char c) { return c == '\t' || c == '\n' || c == '\r'; }

}  // namespace

void dropNonXmlCharacters(std::string& text) {
    std::size_t kept = 0;
    const std::size_t size = text.size();
    for (std::size_t i = 0; i < size;) {
        const auto c = static_cast<unsigned char>(text[i]);
        std::size_t drop = 0;
        if (c < 0x20 && !isAllowedControl(c)) {
            drop = 1;
        } else if (i + 2 < size) {
            const auto second = static_cast<unsigned char>(text[i + 1]);
            const auto third = static_cast<unsigned char>(text[i + 2]);
            if ((c == kSurrogateLead && second >= kFirstSurrogateSecond) ||
                (c == kNonCharacterLead && second == kNonCharacterSecond && third >= kFirstNonCharacterThird))
                drop = 3;
        }
        if (drop) {
            i += drop;
            continue;
        }
        text[kept++] = text[i++];
    }
    text.resize(kept);
}

}  // namespace epub
