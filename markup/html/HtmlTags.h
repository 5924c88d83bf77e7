#pragma once
// Reading the tags of HTML text as HTML's tokenizer reads them, for the steps before Tidy.
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "markup/html/MarkupLimits.h"

namespace epub {

struct HtmlAttribute {
    std::string name;        // lower case, as HTML's tokenizer reads it
    std::string_view value;  // as written, references and all; empty when it has none
};

struct HtmlTag {
    std::string name;  // lower case
    bool end = false;
    // The "/" of a start tag that closes itself ("<br/>"); npos when it does not.
    std::size_t selfClosingSlash = std::string_view::npos;
    // In order, a repeated name only once (the first), and no more than the names asked for.
    std::vector<HtmlAttribute> attributes;
    // The attributes left out of `attributes`, each as the span of the markup it takes with the
    // white space before it; `cut` when names past the most asked for were among them.
    std::vector<std::pair<std::size_t, std::size_t>> leftOut;
    bool cut = false;
    std::size_t next = 0;  // one past its ">", or the end of the text
};

// The tag whose "<" is at pos, when a start tag (a letter after "<") or an end tag ("</" and a
// letter) begins there; its attributes only when asked for, maxAttributes names at most.
bool readHtmlTag(std::string_view markup, std::size_t pos, HtmlTag& tag, bool withAttributes,
                 std::size_t maxAttributes = kMaxAttributes);

// For a "<" at pos that begins no tag: the end of the comment, declaration or processing
// instruction it begins; pos + 1 when it begins none of them (a "<" of text).
std::size_t endOfHtmlMarkupDeclaration(std::string_view markup, std::size_t pos);

// Whether HTML's tokenizer reads the element's content as text up to its end tag: the raw-text
// elements of the table of element kinds, and title and textarea, whose text may hold references.
bool holdsOnlyText(std::string_view lowerName);

// Where the raw text of an element that begins at `from` ends: the "<" of its end tag (in any
// case), or the end of the text.
std::size_t endOfHtmlRawText(std::string_view markup, std::size_t from, std::string_view lowerName);

// Where the reading of markup goes on after `tag`: past the raw text of an element that holds
// only text, else just past the tag. A script or style that closes itself is empty, as Tidy
// reads it (the page serializer writes an empty one so).
std::size_t afterHtmlTag(std::string_view markup, const HtmlTag& tag);

}  // namespace epub
