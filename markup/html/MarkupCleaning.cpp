// Markup cleaning with HTML Tidy: any HTML in, XHTML out.
#include "markup/html/MarkupCleaning.h"

#include <tidy/tidy.h>
#include <tidy/tidybuffio.h>

#include <algorithm>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "markup/html/ElementKinds.h"
#include "markup/html/ForeignContent.h"
#include "markup/html/HtmlTags.h"
#include "markup/html/MarkupRepairs.h"
#include "markup/html/MarkupLimits.h"
#include "markup/html/RawTextSections.h"
#include "markup/html/TidyMemory.h"
#include "platform/OwnStack.h"
#include "platform/Strings.h"

namespace epub {

const std::u16string_view tidyClassPrefix = u"sec";

namespace {

// Until its message language has been chosen, Tidy sets the whole process locale from the
// environment (setlocale(LC_ALL, "")) in every tidyCreate: that changed the host's locale, and
// threads cleaning at once raced on the locale's names. Choosing the language Tidy already has,
// once while the module loads, keeps Tidy off the locale; its messages go to a buffer nobody reads.
[[maybe_unused]] const bool tidyLanguageChosen = tidySetLanguage(tidyGetLanguage()) != no;

// This libtidy (5.6) changes the table of tags that all its documents share while it parses one:
// it switches the content models of some tags between those of HTML5 and of earlier HTML. A page
// cleaned while another was came out different from the same page cleaned alone (an a in the
// span of a dt got a span of its own, list items were written over several lines). So Tidy
// works on one document at a time in the process, from its creation to its release.
std::mutex& tidyLock() {
    static std::mutex lock;
    return lock;
}

struct TidyDocument {
    TidyMemory memory;
    TidyDoc doc = tidyCreateWithAllocator(memory.allocator());
    TidyDocument() = default;
    TidyDocument(const TidyDocument&) = delete;
    TidyDocument& operator=(const TidyDocument&) = delete;
    ~TidyDocument() { tidyRelease(doc); }
};

struct TidyOutput {
    TidyBuffer buffer;
    TidyOutput() { tidyBufInit(&buffer); }
    TidyOutput(const TidyOutput&) = delete;
    TidyOutput& operator=(const TidyOutput&) = delete;
    ~TidyOutput() { tidyBufFree(&buffer); }
};

constexpr std::size_t kTidyStackBase = 16u << 20;
constexpr std::size_t kTidyStackPerByte = 256;


// An empty xmlns, which publishing tools write on anchors and meta elements, means nothing in
// HTML; passed on into the XHTML it takes the element out of the XHTML namespace, so it is dropped.
void dropEmptyNamespaceDeclarations(TidyDoc doc, TidyNode node) {
    TidyAttr attribute = tidyAttrFirst(node);
    while (attribute) {
        TidyAttr next = tidyAttrNext(attribute);
        const char* value = tidyAttrValue(attribute);
        if (tidyAttrGetId(attribute) == TidyAttr_XMLNS && (!value || !*value)) tidyAttrDiscard(doc, node, attribute);
        attribute = next;
    }
}

// Tidy's clean-up turns style attributes into classes named after their element, and an XML
// declaration with a style attribute, which has no element name, crashes it there. A style
// means nothing on a declaration, so it is dropped before the clean-up.
// Marked sections, such as the "<![if !supportLists]>" and "<![endif]>" that Word writes around
// list numbers, pass through Tidy as they are and no XML parser reads them: the whole page was
// lost. Browsers show what lies between them, so only the markers are dropped.
void prepareForCleanUp(TidyDoc doc) {
    std::vector<TidyNode> sections;
    TidyNode node = tidyGetRoot(doc);
    while (node) {
        if (tidyNodeGetType(node) == TidyNode_XmlDecl) {
            while (TidyAttr style = tidyAttrGetById(node, TidyAttr_STYLE)) tidyAttrDiscard(doc, node, style);
        } else if (tidyNodeGetType(node) == TidyNode_Section) {
            sections.push_back(node);
        } else if (tidyNodeGetType(node) == TidyNode_Start || tidyNodeGetType(node) == TidyNode_StartEnd) {
            dropEmptyNamespaceDeclarations(doc, node);
        }
        if (TidyNode child = tidyGetChild(node)) {
            node = child;
            continue;
        }
        while (node && !tidyGetNext(node)) node = tidyGetParent(node);
        if (node) node = tidyGetNext(node);
    }
    for (TidyNode section : sections) tidyDiscardElement(doc, section);
}

// Tidy, reading a page under any document type but HTML5's (and a page it has cleaned once has
// XHTML's), parses a button as a block: it copies the inline elements around the button into it
// and loses the button's end tag, so that the buttons after it and the rest of the line end up
// inside it. Under a name of its own, which Tidy is told is an inline element, a button stays
// where it is; what Tidy writes gets the name button back.
constexpr std::string_view kButton = "button";
constexpr std::string_view kButtonStandIn = "epub-plugin-button";

// Whether the page's buttons went under the stand-in. A page that holds the stand-in's name of
// its own keeps its buttons, so that restoring them changes nothing the author wrote.
bool hideButtons(std::string& page) {
    if (page.find(kButtonStandIn) != std::string::npos) return false;
    std::string out;
    std::size_t copied = 0;
    HtmlTag tag;
    for (std::size_t at = page.find('<'); at != std::string::npos; at = page.find('<', at)) {
        if (!readHtmlTag(page, at, tag, false)) {
            at = endOfHtmlMarkupDeclaration(page, at);
            continue;
        }
        if (tag.name == kButton) {
            const std::size_t name = at + (tag.end ? 2 : 1);
            out.append(page, copied, name - copied);
            out += kButtonStandIn;
            copied = name + kButton.size();
        }
        at = afterHtmlTag(page, tag);
    }
    if (copied == 0) return false;
    out.append(page, copied);
    page = std::move(out);
    return true;
}

// The stand-in is in its tags and in the rules the clean-up makes of their style attributes.
void restoreButtons(std::string& cleaned) {
    for (std::size_t at = cleaned.find(kButtonStandIn); at != std::string::npos;
         at = cleaned.find(kButtonStandIn, at + kButton.size()))
        cleaned.replace(at, kButtonStandIn.size(), kButton);
}

// Tidy's indent-spaces, and the lines it writes for a block element: its start and end tags.
constexpr std::size_t kIndentSpaces = 2;
constexpr std::size_t kLinesPerBlock = 2;
// The indentation a page keeps: up to twice its own size (pages of nested layout tables come
// near that), and on small pages up to the allowance; and none when a block lies deeper than
// kIndentedDepth levels (thousands of real pages nest 25 at most). The depth keeps the choice
// the same when the page is cleaned again, after Tidy's repairs have made it larger.
constexpr std::size_t kIndentationPerPageByte = 2;
constexpr std::size_t kIndentationAllowance = 1024;
constexpr std::size_t kIndentedDepth = 64;
// The level of html's children, which Tidy writes unindented: root, html, head and body.
constexpr std::size_t kUnindentedDepth = 2;

// Inline elements Tidy writes within the line of their parent, so their nesting indents nothing.
bool isInline(TidyNode node) {
    const char* name = tidyNodeGetName(node);
    return name && isElementOfKind(name, ElementKind::Inline);
}

// Tidy indents each line by two spaces a level, so the indentation of nested blocks grows as
// the square of their depth: 120 KB of nested quotations came out as 48 MB, and every later
// step paid for it. Whether the white space Tidy would indent this page with (estimated from
// the blocks and their depths) is more than the page may keep: then it is written unindented.
// Indentation is only white space between blocks, so the page's text, elements and attributes
// stay as they are, the content of pre elements included.
bool indentationOutweighs(TidyDoc doc, std::size_t pageBytes) {
    const std::size_t allowed = std::max(kIndentationPerPageByte * pageBytes, kIndentationAllowance);
    std::size_t indentation = 0;
    std::size_t depth = 0;
    TidyNode node = tidyGetRoot(doc);
    while (node) {
        const TidyNodeType type = tidyNodeGetType(node);
        if ((type == TidyNode_Start || type == TidyNode_StartEnd) && depth > kUnindentedDepth &&
            !isInline(node)) {
            indentation += kLinesPerBlock * kIndentSpaces * (depth - kUnindentedDepth);
            if (indentation > allowed || depth > kIndentedDepth) return true;
        }
        if (TidyNode child = tidyGetChild(node)) {
            node = child;
            ++depth;
            continue;
        }
        while (node && !tidyGetNext(node)) {
            node = tidyGetParent(node);
            --depth;
        }
        if (node) node = tidyGetNext(node);
    }
    return false;
}

}  // namespace

void setTidyOptions(TidyDoc doc) {
    tidyOptSetBool(doc, TidyXhtmlOut, yes);
    tidyOptSetBool(doc, TidyXmlDecl, yes);
    tidyOptSetBool(doc, TidyPreserveEntities, yes);
    tidyOptSetBool(doc, TidyAnchorAsName, no);
    tidyOptSetValue(doc, TidyAltText, "");
    tidyOptSetBool(doc, TidyMakeClean, yes);
    // Merging nested spans and divs joins their style attributes by splitting them at every ";",
    // also the one of a reference ("font-family: &quot;Times New Roman&quot;"), which garbled
    // the rule and lost its other declarations; and it takes away the elements that class
    // selectors and descendant rules of the page's style sheets may name. Browsers show each.
    tidyOptSetInt(doc, TidyMergeSpans, TidyNoState);
    tidyOptSetInt(doc, TidyMergeDivs, TidyNoState);
    tidyOptSetValue(doc, TidyCSSPrefix, platform::toUtf8(std::u16string(tidyClassPrefix)).c_str());
    tidyOptSetValue(doc, TidyDoctype, "strict");
    tidyOptSetBool(doc, TidyEncloseBodyText, yes);
    tidyOptSetInt(doc, TidyWrapLen, 0);
    tidyOptSetValue(doc, TidyNewline, "LF");
    tidyOptSetInt(doc, TidyIndentContent, TidyAutoState);
    tidyOptSetBool(doc, TidyMark, no);
    tidySetCharEncoding(doc, "utf8");
    tidyOptSetBool(doc, TidyForceOutput, yes);
    // Nobody reads Tidy's warnings, and making them cost more than the rest of the cleaning on
    // pages that earn many: 40 000 repeats of one id took seconds, 640 000 half a minute.
    tidyOptSetBool(doc, TidyShowWarnings, no);
    // Tidy reads an inline start tag inside an element of the same name ("<code>f(<code>x</code>)
    // + 1</code>") as the end tag of the outer one; HTML nests them.
    tidyOptSetBool(doc, TidyCoerceEndTags, no);
    tidyOptSetValue(doc, TidyInlineTags, std::string(kButtonStandIn).c_str());
}

std::string cleanMarkup(const std::string& text, std::size_t* elementsCut) {
    LimitedMarkup limited = limitMarkup(text);
    if (elementsCut) *elementsCut = limited.elementsCut;
    std::string page = limited.text ? std::move(*limited.text) : text;
    const ForeignContent foreign(page);
    if (std::optional<std::string> safe = protectRawText(page)) page = std::move(*safe);
    const bool buttonsHidden = hideButtons(page);
    std::string cleaned;
    {
        const std::lock_guard<std::mutex> oneDocumentAtATime(tidyLock());
        TidyDocument tidy;
        setTidyOptions(tidy.doc);
        TidyOutput errors;
        tidySetErrorBuffer(tidy.doc, &errors.buffer);
        TidyOutput output;
        // Tidy's parser and clean-up recurse once per level of nesting, and a few bytes of input
        // make a level: deeply nested markup would run out of the caller's stack and end the
        // process. A stack sized by the input leaves room for any nesting the input can hold.
        platform::runOnOwnStack(kTidyStackBase + kTidyStackPerByte * page.size(), [&] {
            tidyParseString(tidy.doc, page.c_str());
            prepareForCleanUp(tidy.doc);
            tidyCleanAndRepair(tidy.doc);
            tidyRunDiagnostics(tidy.doc);
            if (indentationOutweighs(tidy.doc, page.size())) tidyOptSetInt(tidy.doc, TidyIndentContent, TidyNoState);
            tidySaveBuffer(tidy.doc, &output.buffer);
        });
        if (output.buffer.bp) cleaned.assign(reinterpret_cast<const char*>(output.buffer.bp), output.buffer.size);
    }
    dropRepeatedAttributes(cleaned);
    if (buttonsHidden) restoreButtons(cleaned);
    foreign.restore(cleaned);
    useXhtml11Doctype(cleaned);
    escapeStrayAmpersands(cleaned);
    escapeServerSections(cleaned);
    return cleaned;
}

}  // namespace epub
