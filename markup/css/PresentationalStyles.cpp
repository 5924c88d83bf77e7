// The CSS declarations that stand for the presentational attributes XHTML 1.1 no longer has.
#include "markup/css/PresentationalStyles.h"

#include <utility>

#include "platform/Strings.h"

namespace epub {

namespace {

// Turns one attribute of an element into CSS declaration text. cssForAttribute picks a branch by
// the attribute's name, sometimes also by the element, and most branches pass the value to a
// length, colour or keyword helper. An empty string is the sign of refusal throughout: a helper
// returns it for a value it does not accept, and its caller tests for it before putting a property
// name in front. The tables are constant and no state is kept between calls.
bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

bool isSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; }

std::u16string_view trimmed(std::u16string_view text) {
    while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
    return text;
}

// An HTML length ("50", "50px", "50%", "2.5") as CSS ("50px", "50%"); empty for anything else,
// which must not reach the style sheet as it stands.
std::u16string length(std::u16string_view value) {
    value = trimmed(value);
    std::size_t end = 0;
    while (end < value.size() && isDigit(value[end])) ++end;
    // The value must begin with a digit, so ".5", "-3" and "auto" are refused here.
    if (end == 0) return {};
    if (end < value.size() && value[end] == u'.') {
        // `end` steps past the point first; if it has not moved on after the loop, no digit
        // followed. "2.5" goes on, "2." is refused.
        const std::size_t fraction = ++end;
        while (end < value.size() && isDigit(value[end])) ++end;
        if (end == fraction) return {};
    }
    const std::u16string_view unit = value.substr(end);
    std::u16string number(value.substr(0, end));
    if (unit == u"%") return number + u"%";
    // The unit must follow the number directly and in lower case: "50 px" and "50PX" get the empty
    // result. Both "0" and "0px" become a bare "0", the form the border branch of cssForAttribute
    // compares with.
    if (unit.empty() || unit == u"px") return number == u"0" ? number : number + u"px";
    return {};
}

bool isHex(char16_t c) { return isDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'); }

bool isLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

template <typename Test>
bool all(std::u16string_view text, Test test) {
    for (char16_t c : text)
        if (!test(c)) return false;
    return !text.empty();
}

// A colour: "#" with three or six hex digits, six hex digits alone (as authors write them), or a
// colour name; empty for anything else.
std::u16string colour(std::u16string_view value) {
    value = trimmed(value);
    const std::u16string_view digits = !value.empty() && value.front() == u'#' ? value.substr(1) : value;
    // `digits` differs from `value` only when a "#" was taken off, so three digits need the "#"
    // and six do not: "#f00" and "ff0000" pass, "f00" does not. Six hex letters alone are taken as
    // a number before the name test below sees them.
    if ((digits.size() == 3 || digits.size() == 6) && all(digits, isHex) && (digits.size() == 6 || digits != value))
        return u"#" + std::u16string(digits);
    if (digits == value && all(value, isLetter)) return std::u16string(value);
    return {};
}

// The CSS word for the HTML one, from a table of pairs; empty when the word is not there.
template <std::size_t N>
std::u16string mapped(const std::pair<std::u16string_view, std::u16string_view> (&table)[N],
                      std::u16string_view word) {
    for (const auto& [html, css] : table)
        if (html == word) return std::u16string(css);
    return {};
}

bool isReplaced(std::u16string_view element) {
    return element == u"img" || element == u"object" || element == u"applet" || element == u"iframe";
}

// Expects `value` trimmed and in lower case, as cssForAttribute passes it, because the tables are
// compared exactly.
std::u16string align(std::u16string_view element, std::u16string_view value) {
    static const std::pair<std::u16string_view, std::u16string_view> floats[] = {
        {u"left", u"float: left"}, {u"right", u"float: right"}};
    static const std::pair<std::u16string_view, std::u16string_view> vertical[] = {
        {u"top", u"vertical-align: top"},          {u"texttop", u"vertical-align: text-top"},
        {u"middle", u"vertical-align: middle"},    {u"absmiddle", u"vertical-align: middle"},
        {u"center", u"vertical-align: middle"},    {u"bottom", u"vertical-align: bottom"},
        {u"absbottom", u"vertical-align: bottom"}, {u"baseline", u"vertical-align: baseline"}};
    static const std::pair<std::u16string_view, std::u16string_view> text[] = {
        {u"left", u"text-align: left"}, {u"right", u"text-align: right"},
        {u"center", u"text-align: center"}, {u"justify", u"text-align: justify"}};
    if (isReplaced(element)) {
        std::u16string css = mapped(floats, value);
        // The two tables share no word, so the order of the lookups does not matter: "left" floats
        // the element, "middle" is found only in the second table.
        return css.empty() ? mapped(vertical, value) : css;
    }
    if (element == u"table") {
        // A table is centred as a box, with automatic side margins; text-align would act on the
        // text in its cells instead.
        if (value == u"center") return u"margin-left: auto; margin-right: auto";
        return mapped(floats, value);
    }
    if (element == u"caption" && (value == u"top" || value == u"bottom")) return u"caption-side: " + std::u16string(value);
    return mapped(text, value);
}

std::u16string listStyle(std::u16string_view value) {
    static const std::pair<std::u16string_view, std::u16string_view> types[] = {
        {u"disc", u"disc"},         {u"circle", u"circle"},       {u"square", u"square"},
        {u"1", u"decimal"},         {u"a", u"lower-alpha"},       {u"A", u"upper-alpha"},
        {u"i", u"lower-roman"},     {u"I", u"upper-roman"},       {u"none", u"none"}};
    // Takes the value in its own case, not the lower-case word: "a" means lower-alpha and "A"
    // upper-alpha.
    const std::u16string type = mapped(types, trimmed(value));
    return type.empty() ? type : u"list-style-type: " + type;
}

std::u16string withLength(std::u16string_view property, std::u16string_view value) {
    const std::u16string css = length(value);
    return css.empty() ? css : std::u16string(property) + u": " + css;
}

std::u16string withColour(std::u16string_view property, std::u16string_view value) {
    const std::u16string css = colour(value);
    return css.empty() ? css : std::u16string(property) + u": " + css;
}

}  // namespace

std::u16string cssForAttribute(std::u16string_view element, std::u16string_view name, std::u16string_view value) {
    // Only the keyword branches use this lower-case copy; the length, colour and list helpers get
    // the value as written and trim it themselves.
    const std::u16string word = platform::asciiLower(std::u16string(trimmed(value)));
    // The width of a pre element counts characters, which no CSS 2 length does.
    if (name == u"width") return element == u"pre" ? std::u16string() : withLength(u"width", value);
    if (name == u"height") return withLength(u"height", value);
    if (name == u"size" && element == u"hr") return withLength(u"height", value);
    if (name == u"align") return align(element, word);
    if (name == u"valign") {
        if (word == u"top" || word == u"middle" || word == u"bottom" || word == u"baseline")
            return u"vertical-align: " + word;
        return {};
    }
    if (name == u"bgcolor") return withColour(u"background-color", value);
    if (name == u"color" || (name == u"text" && element == u"body")) return withColour(u"color", value);
    if (name == u"border") {
        const std::u16string width = length(value.empty() ? u"1" : value);
        // The empty test must come first, since back() needs at least one character. Percentages
        // go because CSS has no percentage border widths.
        if (width.empty() || width.back() == u'%') return {};
        // Without "solid" the border would not show, as the initial border style is none. "2"
        // gives "border: 2px solid".
        return width == u"0" ? u"border: 0" : u"border: " + width + u" solid";
    }
    if (name == u"hspace" || name == u"vspace") {
        const std::u16string space = length(value);
        if (space.empty() || space.back() == u'%') return {};
        // Names the two sides rather than the margin shorthand, so that hspace and vspace on one
        // element do not undo each other. hspace "5" gives "margin-left: 5px; margin-right: 5px".
        return name == u"hspace" ? u"margin-left: " + space + u"; margin-right: " + space
                                 : u"margin-top: " + space + u"; margin-bottom: " + space;
    }
    // The presence of the attribute is enough; its value is not looked at.
    if (name == u"nowrap") return u"white-space: nowrap";
    if (name == u"clear") {
        if (word == u"all" || word == u"both") return u"clear: both";
        if (word == u"left" || word == u"right" || word == u"none") return u"clear: " + word;
        return {};
    }
    if (name == u"type" && (element == u"ul" || element == u"ol" || element == u"li")) return listStyle(value);
    return {};
}

}  // namespace epub
