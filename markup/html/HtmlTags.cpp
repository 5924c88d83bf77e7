// Reading the tags of HTML text as HTML's tokenizer reads them, for the steps before Tidy.
#include "markup/html/HtmlTags.h"

#include <algorithm>

#include "markup/html/ElementKinds.h"
#include "platform/Strings.h"

namespace epub {

namespace {

// Scans HTML by byte offsets, without building a tree. For a "<", readHtmlTag tells whether a tag
// begins there; after a tag, reading goes on from afterHtmlTag, otherwise from
// endOfHtmlMarkupDeclaration. Attribute values are views and the left-out spans are offsets into
// the markup, so both hold only while that text stays unchanged. Markup that is never closed
// reaches to the end of the text.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

std::size_t skipPast(std::string_view markup, std::size_t from, std::string_view end) {
    const std::size_t found = markup.find(end, from);
    return found == std::string_view::npos ? markup.size() : found + end.size();
}

}  // namespace

// A tag can be reused from call to call, since a successful read resets its every field. After
// false only `end` has been written and the rest is still the previous tag's.
bool readHtmlTag(std::string_view markup, std::size_t pos, HtmlTag& tag, bool withAttributes, std::size_t maxAttributes) {
    std::size_t at = pos + 1;
    tag.end = at < markup.size() && markup[at] == '/';
    if (tag.end) ++at;
    if (at >= markup.size() || !isAsciiLetter(markup[at])) return false;
    const std::size_t nameStart = at;
    while (at < markup.size() && !isSpace(markup[at]) && markup[at] != '/' && markup[at] != '>') ++at;
    tag.name = platform::asciiLower(std::string(markup.substr(nameStart, at - nameStart)));
    tag.selfClosingSlash = std::string_view::npos;
    tag.attributes.clear();
    tag.leftOut.clear();
    tag.cut = false;
    // The attributes: a name up to a space, "/", ">" or "="; a value after "=", quoted or up to
    // a space or ">". A "/" right before the ">" closes the tag itself.
    std::size_t gap = at;  // where the white space before the next attribute begins
    while (at < markup.size()) {
        const char c = markup[at];
        if (c == '>') {
            tag.next = at + 1;
            return true;
        }
        if (isSpace(c)) {
            ++at;
            continue;
        }
        if (c == '/') {
            if (at + 1 < markup.size() && markup[at + 1] == '>' && !tag.end) tag.selfClosingSlash = at;
            // Moving the gap past the "/" keeps it out of the span of the next attribute.
            gap = ++at;
            continue;
        }
        const std::size_t before = gap;
        // The first character is taken whatever it is, so a stray "=" begins a name and the loop
        // always moves on.
        const std::size_t attributeStart = at++;
        while (at < markup.size() && !isSpace(markup[at]) && markup[at] != '/' && markup[at] != '>' && markup[at] != '=')
            ++at;
        const std::string_view name = markup.substr(attributeStart, at - attributeStart);
        // A separate index, so that after a name without "=" the white space still counts towards
        // the next attribute's span.
        std::size_t afterName = at;
        while (afterName < markup.size() && isSpace(markup[afterName])) ++afterName;
        std::string_view value;
        if (afterName < markup.size() && markup[afterName] == '=') {
            at = afterName + 1;
            while (at < markup.size() && isSpace(markup[at])) ++at;
            if (at < markup.size() && (markup[at] == '"' || markup[at] == '\'')) {
                // A quoted value may hold ">" or "/"; without its closing quote it takes the rest
                // of the text.
                const std::size_t close = markup.find(markup[at], at + 1);
                const std::size_t valueEnd = close == std::string_view::npos ? markup.size() : close;
                value = markup.substr(at + 1, valueEnd - at - 1);
                at = std::min(markup.size(), valueEnd + 1);
            } else {
                // A "/" belongs to an unquoted value: "<a href=x/>" has the value "x/" and does
                // not close itself.
                const std::size_t valueStart = at;
                while (at < markup.size() && !isSpace(markup[at]) && markup[at] != '>') ++at;
                value = markup.substr(valueStart, at - valueStart);
            }
        }
        gap = at;
        // Attributes nobody asked for are still read to here, since a ">" within quotes must not
        // end the tag.
        if (!withAttributes || tag.end) continue;
        std::string lower = platform::asciiLower(std::string(name));
        const bool repeated = std::any_of(tag.attributes.begin(), tag.attributes.end(),
                                          [&](const HtmlAttribute& attribute) { return attribute.name == lower; });
        if (!repeated && tag.attributes.size() < maxAttributes) {
            tag.attributes.push_back({std::move(lower), value});
        } else {
            // With maxAttributes 1, "<a id=1 id=2 class=c>" leaves out the second id as the span 7
            // to 12 without setting `cut`; class then sets it.
            tag.cut = tag.cut || !repeated;
            tag.leftOut.emplace_back(before, at);
        }
    }
    tag.next = markup.size();
    return true;
}

std::size_t endOfHtmlMarkupDeclaration(std::string_view markup, std::size_t pos) {
    // Tested before the other declarations, because a comment may hold ">" before its "-->".
    if (markup.compare(pos, 4, "<!--") == 0) return skipPast(markup, pos + 4, "-->");
    const char next = pos + 1 < markup.size() ? markup[pos + 1] : '\0';
    if (next == '!' || next == '?') return skipPast(markup, pos + 2, ">");
    return pos + 1;
}

bool holdsOnlyText(std::string_view lowerName) {
    return isElementOfKind(lowerName, ElementKind::RawText) || lowerName == "title" || lowerName == "textarea";
}

std::size_t endOfHtmlRawText(std::string_view markup, std::size_t from, std::string_view lowerName) {
    for (std::size_t pos = markup.find("</", from); pos != std::string_view::npos; pos = markup.find("</", pos + 1)) {
        const std::size_t nameEnd = pos + 2 + lowerName.size();
        if (nameEnd > markup.size()) break;
        if (!platform::equalsInAsciiLower(markup.substr(pos + 2, lowerName.size()), lowerName)) continue;
        // The name must end here, so "</scripts>" does not close a script.
        if (nameEnd == markup.size() || isSpace(markup[nameEnd]) || markup[nameEnd] == '/' || markup[nameEnd] == '>')
            return pos;
    }
    return markup.size();
}

std::size_t afterHtmlTag(std::string_view markup, const HtmlTag& tag) {
    // An end tag such as "</title>" is followed by ordinary markup, so only a start tag skips
    // text.
    const bool rawText = !tag.end && tag.selfClosingSlash == std::string_view::npos && holdsOnlyText(tag.name);
    return rawText ? endOfHtmlRawText(markup, tag.next, tag.name) : tag.next;
}

}  // namespace epub
