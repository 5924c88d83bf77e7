// The values an attribute of the table may take, and the repair of those it may not.
#include "markup/xhtml/AttributeValues.h"

#include <vector>

#include "markup/xml/DocumentElements.h"
#include "markup/xml/XmlNameChars.h"
#include "platform/ResolvedReference.h"
#include "platform/Strings.h"

namespace epub {

namespace {

// The longest part of an RFC 3066 language tag.
constexpr std::size_t kLanguagePartLength = 8;

bool isAsciiLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

bool isAsciiDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

bool isNameToken(const std::u16string& token) {
    if (token.empty()) return false;
    for (char16_t c : token)
        if (!isPortableNameChar(c)) return false;
    return true;
}

// "en", "en-US", "x-klingon": letters first, then parts of letters and digits, each 1 to 8 long.
bool isLanguageTag(const std::u16string& tag) {
    std::size_t partLength = 0;
    bool first = true;
    for (char16_t c : tag) {
        if (c == u'-') {
            if (partLength == 0) return false;
            partLength = 0;
            first = false;
            continue;
        }
        if (!(isAsciiLetter(c) || (!first && isAsciiDigit(c)))) return false;
        if (++partLength > kLanguagePartLength) return false;
    }
    return partLength > 0;
}

std::optional<std::u16string> languageTag(const std::u16string& value) {
    const std::vector<std::u16string> parts = attributeTokens(value);
    if (parts.size() != 1) return std::nullopt;
    std::u16string tag = parts.front();
    for (char16_t& c : tag)
        if (c == u'_') c = u'-';
    if (!isLanguageTag(tag)) return std::nullopt;
    return tag;
}

std::optional<std::u16string> nameTokens(const std::u16string& value, bool many) {
    std::u16string out;
    for (const std::u16string& token : attributeTokens(value)) {
        if (!isNameToken(token)) continue;
        if (!out.empty()) {
            if (!many) return std::nullopt;
            out += u' ';
        }
        out += token;
    }
    if (out.empty()) return std::nullopt;
    return out;
}

// A link or object that would run code ("javascript:", a data: URI of a page) loses its
// reference; the link keeps its text, the object what it holds for readers that show no object.
bool runsScript(const std::u16string& value) {
    return platform::resolveReference(platform::toUtf8(value), "/").kind == platform::ResolvedReference::Kind::Script;
}

// A size in pixels as HTML5 writes it, digits alone: "60px" and "60.5" are the 60 browsers
// read them as; a percentage or anything else is no such count.
std::optional<std::u16string> pixelCount(const std::u16string& value) {
    const std::size_t start = value.find_first_not_of(u" \t\n\r");
    if (start == std::u16string::npos) return std::nullopt;
    std::size_t end = start;
    while (end < value.size() && isAsciiDigit(value[end])) ++end;
    if (end == start) return std::nullopt;
    std::size_t rest = end;
    if (rest < value.size() && value[rest] == u'.') {
        ++rest;
        while (rest < value.size() && isAsciiDigit(value[rest])) ++rest;
    }
    const std::u16string unit = platform::asciiLower(value.substr(rest, value.find_last_not_of(u" \t\n\r") + 1 - rest));
    if (!unit.empty() && unit != u"px") return std::nullopt;
    return value.substr(start, end - start);
}

}  // namespace

std::u16string loadedReference(const std::u16string& value) {
    const std::string written = platform::toUtf8(value);
    const platform::ResolvedReference target = platform::resolveReference(written, "/");
    if (target.kind == platform::ResolvedReference::Kind::Remote && target.url != written)
        return platform::fromUtf8(target.url);
    return value;
}

std::optional<std::u16string> validAttributeValue(const XhtmlAttributeRule& rule, const std::u16string& value) {
    if (rule.values) {
        if (rule.accepts(value)) return value;
        const std::u16string lower = platform::asciiLower(value);
        if (rule.accepts(lower)) return lower;
        return std::nullopt;
    }
    switch (rule.kind) {
        case XhtmlAttributeKind::Language: return languageTag(value);
        case XhtmlAttributeKind::Uri: return runsScript(value) ? std::nullopt : std::optional<std::u16string>(value);
        case XhtmlAttributeKind::NameToken: return nameTokens(value, false);
        case XhtmlAttributeKind::NameTokens: return nameTokens(value, true);
        case XhtmlAttributeKind::NonNegativeInteger: return pixelCount(value);
        case XhtmlAttributeKind::Text:
        case XhtmlAttributeKind::Id:
        case XhtmlAttributeKind::IdRef:
        case XhtmlAttributeKind::IdRefs: break;
    }
    return value;
}

}  // namespace epub
