// The language tag syntax of BCP 47, subtag by subtag.
#include "book/LanguageTag.h"

#include <algorithm>
#include <vector>

#include "platform/Strings.h"

namespace epub {

namespace {

// Tags that predate the subtag syntax and are well-formed as they stand.
const char16_t* const kGrandfathered[] = {
    u"en-gb-oed", u"i-ami",       u"i-bnn",      u"i-default",  u"i-enochian", u"i-hak",
    u"i-klingon", u"i-lux",       u"i-mingo",    u"i-navajo",   u"i-pwn",      u"i-tao",
    u"i-tay",     u"i-tsu",       u"sgn-be-fr",  u"sgn-be-nl",  u"sgn-ch-de",  u"art-lojban",
    u"cel-gaulish", u"no-bok",    u"no-nyn",     u"zh-guoyu",   u"zh-hakka",   u"zh-min",
    u"zh-min-nan", u"zh-xiang"};

bool isAlpha(char16_t c) { return c >= u'a' && c <= u'z'; }
bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool isAlnum(char16_t c) { return isAlpha(c) || isDigit(c); }

bool all(const std::u16string& s, bool (*test)(char16_t)) { return std::all_of(s.begin(), s.end(), test); }
bool alpha(const std::u16string& s, std::size_t min, std::size_t max) {
    return s.size() >= min && s.size() <= max && all(s, isAlpha);
}
bool alnum(const std::u16string& s, std::size_t min, std::size_t max) {
    return s.size() >= min && s.size() <= max && all(s, isAlnum);
}

std::vector<std::u16string> subtags(const std::u16string& tag) {
    std::vector<std::u16string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t dash = tag.find(u'-', start);
        parts.push_back(tag.substr(start, dash == std::u16string::npos ? dash : dash - start));
        if (dash == std::u16string::npos) return parts;
        start = dash + 1;
    }
}

// "x" followed by one or more subtags of 1 to 8 letters or digits, from `at` to the end.
bool privateUse(const std::vector<std::u16string>& parts, std::size_t at) {
    if (at + 1 >= parts.size()) return false;
    for (std::size_t i = at + 1; i < parts.size(); ++i)
        if (!alnum(parts[i], 1, 8)) return false;
    return true;
}

bool languageTag(const std::vector<std::u16string>& parts) {
    std::size_t i = 0;
    // language: 2-3 letters with up to three extended subtags, or 4 or 5-8 letters
    if (alpha(parts[i], 2, 3)) {
        ++i;
        for (int extlang = 0; extlang < 3 && i < parts.size() && alpha(parts[i], 3, 3); ++extlang) ++i;
    } else if (alpha(parts[i], 4, 8)) {
        ++i;
    } else {
        return false;
    }
    if (i < parts.size() && alpha(parts[i], 4, 4)) ++i;  // script
    if (i < parts.size() && (alpha(parts[i], 2, 2) || (parts[i].size() == 3 && all(parts[i], isDigit))))
        ++i;  // region
    // variants: 5-8 letters or digits, or a digit and three letters or digits
    while (i < parts.size() && (alnum(parts[i], 5, 8) || (parts[i].size() == 4 && isDigit(parts[i][0]) &&
                                                          all(parts[i], isAlnum))))
        ++i;
    // extensions: a singleton other than "x", then subtags of 2-8 letters or digits
    while (i < parts.size() && parts[i].size() == 1 && isAlnum(parts[i][0]) && parts[i] != u"x") {
        ++i;
        std::size_t count = 0;
        while (i < parts.size() && alnum(parts[i], 2, 8)) ++i, ++count;
        if (count == 0) return false;
    }
    if (i < parts.size() && parts[i] == u"x") return privateUse(parts, i);
    return i == parts.size();
}

}  // namespace

bool isLanguageTag(const std::u16string& tag) {
    const std::u16string lower = platform::asciiLower(tag);
    if (std::find(std::begin(kGrandfathered), std::end(kGrandfathered), lower) != std::end(kGrandfathered))
        return true;
    const std::vector<std::u16string> parts = subtags(lower);
    if (parts[0] == u"x") return privateUse(parts, 0);
    return languageTag(parts);
}

}  // namespace epub
