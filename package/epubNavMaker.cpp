// The navigation document of an EPUB 3 book: its table of contents, nested by heading level,
// and its landmarks (the cover, the table of contents, the start of the body).
#include "package/epubNavMaker.h"

#include "book/epubHtmlResource.h"
#include "package/epubNCXmaker.h"
#include "package/epubOPFmaker.h"
#include "platform/RelativeUrl.h"
#include "platform/Strings.h"

namespace epub {

namespace {

const std::u16string xhtmlNamespace = u"http://www.w3.org/1999/xhtml";
const std::u16string opsNamespace = u"http://www.idpf.org/2007/ops";
// The language of the texts the document gives itself.
const std::u16string labelLanguage = u"en";
// A link of the table must say where it leads; a heading without text says nothing.
const std::u16string unnamedEntry = u"Page";

bool isBlank(const std::u16string& text) { return text.find_first_not_of(u" \t\r\n") == std::u16string::npos; }

std::u16string titleOf(const epubBook& book) {
    const std::vector<std::u16string>* titles = book.metadataValues(u"Title");
    return titles && !titles->empty() ? titles->front() : epubOPFmaker::untitled;
}

// The primary subtag of a language tag, in lower case ("en" for "en-GB").
std::u16string primaryLanguage(const std::u16string& tag) {
    return platform::asciiLower(tag.substr(0, tag.find(u'-')));
}

}  // namespace

epubNavMaker::epubNavMaker(std::shared_ptr<epubBook> book, const std::u16string& path,
                           const std::vector<HtmlHeadings::htmlHead>& contents)
    : xmlpart<epubBook>(path, std::move(book)), contents_(contents) {}

void epubNavMaker::make() {
    const std::u16string language = book->firstLanguage();
    foreignLabels_ = primaryLanguage(language) != labelLanguage;
    addMarkup(u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE html");
    startElement(u"", u"html");
    addAttribute(u"xmlns", xhtmlNamespace);
    addAttribute(u"xmlns:epub", opsNamespace);
    if (!language.empty()) {
        addAttribute(u"xml:lang", language);
        addAttribute(u"lang", language);
    }
    startElement(u"", u"head");
    startElement(u"", u"title");
    addText(titleOf(*book));
    endElement();
    endElement();
    startElement(u"", u"body");

    // Assistive technology reads the role where reading systems read the type.
    startElement(u"", u"nav");
    addAttribute(u"epub:type", u"toc");
    addAttribute(u"id", u"toc");
    addAttribute(u"role", u"doc-toc");
    writeFixedText(u"h1", u"Contents");
    startElement(u"", u"ol");
    if (contents_.empty()) {
        // As the NCX has it: the first page, when nothing in the book is a heading or a page.
        const auto pages = book->folder().pages(true);
        startElement(u"", u"li");
        writeLink(u"", platform::relativeUrl(pages->empty() ? u"empty" : pages->front()->relativePath()), unnamedEntry);
        endElement();
    } else {
        writeEntries(contents_);
    }
    endElement();
    endElement();

    startElement(u"", u"nav");
    addAttribute(u"epub:type", u"landmarks");
    addAttribute(u"id", u"landmarks");
    // A second navigation block of the page needs a name of its own.
    addAttribute(u"aria-label", u"Landmarks");
    if (foreignLabels_) {
        addAttribute(u"xml:lang", labelLanguage);
        addAttribute(u"lang", labelLanguage);
    }
    startElement(u"", u"h1");
    addText(u"Landmarks");
    endElement();
    startElement(u"", u"ol");
    const epubCover* cover = book->cover();
    if (cover && cover->page()) {
        startElement(u"", u"li");
        writeLink(u"cover", platform::relativeUrl(cover->page()->relativePath()), u"Cover");
        endElement();
    }
    startElement(u"", u"li");
    writeLink(u"toc", std::u16string(kFileName) + u"#toc", u"Contents");
    endElement();
    const auto body = epubNCXmaker::contentPages(*book);
    if (!body->empty()) {
        startElement(u"", u"li");
        writeLink(u"bodymatter", platform::relativeUrl(body->front()->relativePath()), u"Start of the book");
        endElement();
    }
    finish();
}

void epubNavMaker::writeEntries(const std::vector<HtmlHeadings::htmlHead>& entries) {
    for (const HtmlHeadings::htmlHead& entry : entries) {
        startElement(u"", u"li");
        writeLink(u"", HtmlHeadings::linkOf(entry), isBlank(entry.text) ? unnamedEntry : entry.text);
        if (!entry.children.empty()) {
            startElement(u"", u"ol");
            writeEntries(entry.children);
            endElement();
        }
        endElement();
    }
}

void epubNavMaker::writeLink(const std::u16string& type, const std::u16string& href, const std::u16string& label) {
    startElement(u"", u"a");
    if (!type.empty()) addAttribute(u"epub:type", type);
    addAttribute(u"href", href);
    addText(label);
    endElement();
}

void epubNavMaker::writeFixedText(const std::u16string& element, const std::u16string& text) {
    startElement(u"", element);
    if (foreignLabels_) {
        addAttribute(u"xml:lang", labelLanguage);
        addAttribute(u"lang", labelLanguage);
    }
    addText(text);
    endElement();
}

}  // namespace epub
