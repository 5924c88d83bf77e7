// Markup cleaning with HTML Tidy and parsing into Xerces DOM documents.
#include "markup/XhtmlParsing.h"

#include <tidy/tidy.h>
#include <tidy/tidybuffio.h>

#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/sax/HandlerBase.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xercesc/util/XMLUni.hpp>
#include <xercesc/dom/DOMException.hpp>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "core/epubExceptions.h"
#include "markup/XhtmlEntities.h"
#include "platform/OwnStack.h"
#include "platform/Strings.h"

using namespace xercesc;

namespace epub {

namespace {

// The key of the cached entity grammar; cleanMarkup gives every page this document type.
const char16_t xhtml11SystemId[] = u"http://www.w3.org/TR/xhtml11/DTD/xhtml11.dtd";
const std::string_view xhtml11Doctype =
    "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.1//EN\" "
    "\"http://www.w3.org/TR/xhtml11/DTD/xhtml11.dtd\">";

const std::u16string cssPrefix = u"sec";

// Starts the XML library when the module is loaded and stops it when the module is unloaded.
// A failed start is remembered rather than thrown: an exception escaping a load-time
// initialiser would abort the host process.
class XmlLibrary {
public:
    XmlLibrary() {
        try {
            start();
            started_ = true;
        } catch (const epubCantCreateEpub& error) {
            failure_ = error.what();
        }
    }
    ~XmlLibrary() {
        if (!started_) return;
        try {
            XMLPlatformUtils::Terminate();
        } catch (const XMLException& error) {
            std::cout << "Error during termination! :\n" << utf8FromXml(error.getMessage()) << "\n";
        }
    }
    XmlLibrary(const XmlLibrary&) = delete;
    XmlLibrary& operator=(const XmlLibrary&) = delete;

    void require() const {
        if (!started_) throw epubCantCreateEpub(failure_);
    }

private:
    static void start() {
        try {
            XMLPlatformUtils::Initialize("en_US");
        } catch (const XMLException& error) {
            const std::string message = utf8FromXml(error.getMessage());
            std::cout << "Error during initialization! :\n" << message << "\n";
            throw epubCantCreateEpub(message);
        }
    }

    bool started_ = false;
    std::string failure_;
};

const XmlLibrary xmlLibrary;

// Until its message language has been chosen, Tidy sets the whole process locale from the
// environment (setlocale(LC_ALL, "")) in every tidyCreate: that changed the host's locale, and
// threads cleaning at once raced on the locale's names. Choosing the language Tidy already has,
// once while the module loads, keeps Tidy off the locale; its messages go to a buffer nobody reads.
[[maybe_unused]] const bool tidyLanguageChosen = tidySetLanguage(tidyGetLanguage()) != no;

// Tidy's memory for one document. Tidy never frees the attributes of an XML declaration that
// the end of the text cuts off (as in "<p>x</p><?xml version="1.0""), so each such page leaked;
// whatever is still allocated when the document has been released is freed here.
class TidyMemory {
public:
    TidyMemory() { state_.blocks.next = state_.blocks.previous = &state_.blocks; }
    TidyMemory(const TidyMemory&) = delete;
    TidyMemory& operator=(const TidyMemory&) = delete;
    ~TidyMemory() {
        while (state_.blocks.next != &state_.blocks) release(&state_.base, state_.blocks.next + 1);
    }

    TidyAllocator* allocator() { return &state_.base; }

private:
    // Every block starts with this header (a link of a circular list), sized to keep the part
    // that Tidy gets aligned.
    struct alignas(std::max_align_t) Block {
        Block* next;
        Block* previous;
    };
    struct State {
        TidyAllocator base;
        Block blocks;
    };

    static void link(TidyAllocator* self, Block* block) {
        Block& list = reinterpret_cast<State*>(self)->blocks;
        block->next = list.next;
        block->previous = &list;
        list.next->previous = block;
        list.next = block;
    }
    static void unlink(Block* block) {
        block->previous->next = block->next;
        block->next->previous = block->previous;
    }
    // As Tidy's own allocator: a failed allocation or a broken tree ends the process.
    [[noreturn]] static void panic(TidyAllocator*, ctmbstr message) {
        std::fprintf(stderr, "%s\n", message ? reinterpret_cast<const char*>(message) : "Out of memory!");
        std::abort();
    }
    static void* allocate(TidyAllocator* self, size_t bytes) {
        auto* block = static_cast<Block*>(std::malloc(sizeof(Block) + bytes));
        if (!block) panic(self, nullptr);
        link(self, block);
        return block + 1;
    }
    static void* reallocate(TidyAllocator* self, void* memory, size_t bytes) {
        if (!memory) return allocate(self, bytes);
        Block* block = static_cast<Block*>(memory) - 1;
        unlink(block);
        auto* moved = static_cast<Block*>(std::realloc(block, sizeof(Block) + bytes));
        if (!moved) panic(self, nullptr);
        link(self, moved);
        return moved + 1;
    }
    static void release(TidyAllocator*, void* memory) {
        if (!memory) return;
        Block* block = static_cast<Block*>(memory) - 1;
        unlink(block);
        std::free(block);
    }

    static constexpr TidyAllocatorVtbl functions{allocate, reallocate, release, panic};
    State state_{{&functions}, {}};
};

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

void setTidyOptions(TidyDoc doc) {
    tidyOptSetBool(doc, TidyXhtmlOut, yes);
    tidyOptSetBool(doc, TidyXmlDecl, yes);
    tidyOptSetBool(doc, TidyPreserveEntities, yes);
    tidyOptSetBool(doc, TidyAnchorAsName, no);
    tidyOptSetValue(doc, TidyAltText, "");
    tidyOptSetBool(doc, TidyMakeClean, yes);
    tidyOptSetValue(doc, TidyCSSPrefix, platform::toUtf8(cssPrefix).c_str());
    tidyOptSetValue(doc, TidyDoctype, "strict");
    tidyOptSetBool(doc, TidyEncloseBodyText, yes);
    tidyOptSetInt(doc, TidyWrapLen, 0);
    tidyOptSetValue(doc, TidyNewline, "LF");
    tidyOptSetInt(doc, TidyIndentContent, TidyAutoState);
    tidyOptSetBool(doc, TidyMark, no);
    tidySetCharEncoding(doc, "utf8");
    tidyOptSetBool(doc, TidyForceOutput, yes);
}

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

// Tidy writes the XHTML 1.0 Strict document type; the entity grammar is cached under the
// XHTML 1.1 one, which is also the document type EPUB 2 requires of its pages.
void useXhtml11Doctype(std::string& markup) {
    const std::size_t start = markup.find("<!DOCTYPE");
    if (start == std::string::npos || start > markup.find("<html")) return;
    const std::size_t end = markup.find('>', start);
    if (end == std::string::npos) return;
    markup.replace(start, end + 1 - start, xhtml11Doctype);
}

bool isAsciiAlnum(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Comments, CDATA sections and processing instructions hold text that is no markup. For the
// "<" at pos: the end of the section it starts, or pos + 1 when it starts none.
std::size_t endOfVerbatim(std::string_view markup, std::size_t pos) {
    static const std::pair<std::string_view, std::string_view> verbatim[] = {
        {"<!--", "-->"}, {"<![CDATA[", "]]>"}, {"<?", "?>"}};
    for (const auto& [open, close] : verbatim) {
        if (markup.compare(pos, open.size(), open) != 0) continue;
        const std::size_t end = markup.find(close, pos + open.size());
        return end == std::string_view::npos ? markup.size() : end + close.size();
    }
    return pos + 1;
}

// Tidy writes a math element with attributes that its input closes with "/>" (as the
// serializer writes every empty element) as "<math id="x" /></math>": an end tag without its
// start tag. The saved page would be malformed, an imported one would fail to parse. Such a tag
// becomes a start tag, so that the end tag closes it. Tidy escapes ">" in attribute values, so
// the first ">" ends the tag.
void reopenEmptyMathElements(std::string& markup) {
    static const std::string_view start = "<math";
    static const std::string_view brokenEnd = " /></math>";
    std::size_t pos = 0;
    while ((pos = markup.find('<', pos)) != std::string::npos) {
        if (markup.compare(pos, start.size(), start) != 0) {
            pos = endOfVerbatim(markup, pos);
            continue;
        }
        const std::size_t afterName = pos + start.size();
        const std::size_t close = markup.find('>', afterName);
        if (close == std::string::npos) return;
        pos = close;
        const bool hasAttributes = afterName < markup.size() && markup[afterName] == ' ' &&
                                   markup.find_first_not_of(' ', afterName) < close - 1;
        if (hasAttributes && close >= 2 && markup.compare(close - 2, brokenEnd.size(), brokenEnd) == 0)
            markup.erase(close - 2, 2);
    }
}

// Length of the reference that starts at the ampersand at pos, when it is a character reference
// or names a declared entity; 0 otherwise.
std::size_t referenceLength(std::string_view markup, std::size_t pos) {
    static const std::unordered_set<std::string_view> declared(xhtmlEntityNames,
                                                               xhtmlEntityNames + xhtmlEntityCount);
    std::size_t end = pos + 1;
    if (end < markup.size() && markup[end] == '#') {
        ++end;
        const bool hex = end < markup.size() && (markup[end] == 'x' || markup[end] == 'X');
        if (hex) ++end;
        const std::size_t digits = end;
        while (end < markup.size() && (hex ? isHexDigit(markup[end]) : (markup[end] >= '0' && markup[end] <= '9'))) ++end;
        if (end == digits) return 0;
    } else {
        while (end < markup.size() && isAsciiAlnum(markup[end])) ++end;
        if (!declared.count(markup.substr(pos + 1, end - pos - 1))) return 0;
    }
    return end < markup.size() && markup[end] == ';' ? end + 1 - pos : 0;
}

// With preserve-entities Tidy passes on every ampersand as the author wrote it: bare ones
// ("AT&T") make the page malformed, references to undeclared entities would be dropped by the
// parser without a word. Escaping them keeps them as the text the author wrote. Comments,
// CDATA sections and processing instructions hold no references and stay as they are.
void escapeStrayAmpersands(std::string& markup) {
    std::string out;
    std::size_t copied = 0;
    std::size_t pos = 0;
    while ((pos = markup.find_first_of("&<", pos)) != std::string::npos) {
        if (markup[pos] == '<') {
            pos = endOfVerbatim(markup, pos);
            continue;
        }
        if (const std::size_t length = referenceLength(markup, pos)) {
            pos += length;
            continue;
        }
        out.append(markup, copied, pos + 1 - copied);
        out.append("amp;");
        copied = ++pos;
    }
    if (copied == 0) return;
    out.append(markup, copied, std::string::npos);
    markup.swap(out);
}

}  // namespace

void requireXmlLibrary() { xmlLibrary.require(); }

std::string cleanMarkup(const std::string& text) {
    TidyDocument tidy;
    setTidyOptions(tidy.doc);
    TidyOutput errors;
    tidySetErrorBuffer(tidy.doc, &errors.buffer);
    TidyOutput output;
    // Tidy's parser and clean-up recurse once per level of nesting, and a few bytes of input
    // make a level: deeply nested markup would run out of the caller's stack and end the
    // process. A stack sized by the input leaves room for any nesting the input can hold.
    platform::runOnOwnStack(kTidyStackBase + kTidyStackPerByte * text.size(), [&] {
        tidyParseString(tidy.doc, text.c_str());
        prepareForCleanUp(tidy.doc);
        tidyCleanAndRepair(tidy.doc);
        tidyRunDiagnostics(tidy.doc);
        tidySaveBuffer(tidy.doc, &output.buffer);
    });
    std::string cleaned;
    if (output.buffer.bp) cleaned.assign(reinterpret_cast<const char*>(output.buffer.bp), output.buffer.size);
    useXhtml11Doctype(cleaned);
    reopenEmptyMathElements(cleaned);
    escapeStrayAmpersands(cleaned);
    return cleaned;
}

DocumentPtr parseXhtml(const std::string& text) {
    try {
        requireXmlLibrary();
        const auto owned = std::make_unique<XercesDOMParser>(nullptr, XMLPlatformUtils::fgMemoryManager, nullptr);
        XercesDOMParser& parser = *owned;
        parser.useScanner(XMLUni::fgDGXMLScanner);
        parser.setValidationScheme(XercesDOMParser::Val_Never);
        parser.useCachedGrammarInParse(true);
        parser.setDoNamespaces(true);
        parser.setLoadExternalDTD(false);

        MemBufInputSource entities(reinterpret_cast<const XMLByte*>(xhtmlEntityDeclarations),
                                   xhtmlEntityDeclarationsSize, xhtml11SystemId, false);
        parser.loadGrammar(entities, Grammar::DTDGrammarType, true);

        const std::string cleaned = cleanMarkup(text);
        MemBufInputSource page(reinterpret_cast<const XMLByte*>(cleaned.data()), cleaned.size(),
                               u"empty", false);
        page.setEncoding(u"UTF8");

        HandlerBase handler;
        parser.setErrorHandler(&handler);
        parser.parse(page);
        return DocumentPtr(parser.adoptDocument());
    } catch (...) {
        reportXmlException();
        return nullptr;
    }
}

std::u16string fromXml(const XMLCh* text) { return text ? std::u16string(text) : std::u16string(); }

std::string utf8FromXml(const XMLCh* text) { return platform::toUtf8(fromXml(text)); }

void reportXmlException() {
    try {
        throw;
    } catch (const XMLException& error) {
        std::cout << "Exception message is: \n" << utf8FromXml(error.getMessage()) << "\n";
    } catch (const DOMException& error) {
        std::cout << "Exception message is: \n" << utf8FromXml(error.getMessage()) << "\n";
    } catch (...) {
        std::cout << "Unexpected Exception \n";
    }
}

}  // namespace epub
