// The picture a script makes the cover of its book, and the page that shows it first.
#include "book/epubCover.h"

#include <boost/filesystem/operations.hpp>
#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/dom/DOMNodeList.hpp>

#include "book/epubBook.h"
#include "book/epubBookAddition.h"
#include "book/epubHtmlResource.h"
#include "book/epubImageResource.h"
#include "book/epubResource.h"
#include "core/FileKinds.h"
#include "core/ImageContent.h"
#include "core/SizeLimits.h"
#include "core/epubExceptions.h"
#include "markup/html/MarkupCleaning.h"
#include "markup/text/XmlTextFilter.h"
#include "markup/xhtml/XhtmlParsing.h"
#include "markup/xml/DocumentElements.h"
#include "platform/Decimal.h"
#include "platform/FileReach.h"
#include "platform/Strings.h"

namespace epub {

namespace {

// Makes a picture named by a script the cover of a book, in two stages. The constructor checks
// that the file can be reached, then its name, its bytes and its size, and throws a message with
// the path as given at the first check that fails. Later place() adds the picture and a page
// showing it to the book inside one epubBookAddition, so that a failure part way takes both back.
// Image and page are remembered only after the commit.
const char pageTemplate[] =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>Cover</title></head>"
    "<body></body></html>";

// What the picture shows when the book has no title to say it.
const char16_t untitledCover[] = u"Cover";

std::u16string refusal(const std::u16string& path, const std::u16string& why) {
    return u"Can't make \"" + path + u"\" the cover: " + why;
}

std::u16string reachFault(platform::FileReach::Verdict verdict) {
    switch (verdict) {
        case platform::FileReach::Verdict::Reached: return {};
        case platform::FileReach::Verdict::Missing: return u"no such file";
        case platform::FileReach::Verdict::Folder: return u"a folder, not a picture";
        case platform::FileReach::Verdict::NotRegular: return u"not a regular file";
        case platform::FileReach::Verdict::SystemFile: return u"a file of the system, not a picture";
        case platform::FileReach::Verdict::Outside: return u"outside what the book may reach";
        case platform::FileReach::Verdict::Unreadable: return u"it cannot be read";
    }
    // Stands for a value that matches no case, so that a refusal still gives a reason.
    return u"it cannot be read";
}

// The first title of the book, which is what a cover shows, as XML can hold it; "Cover" without one.
std::u16string coverText(const epubBook& book) {
    // The emptiness test comes after the cleaning, so a title made up only of characters XML
    // cannot hold also falls back to "Cover".
    std::string text = platform::toUtf8(book.firstTitle());
    dropNonXmlCharacters(text);
    return text.empty() ? untitledCover : platform::fromUtf8(text);
}

}  // namespace

epubCover::epubCover(const std::u16string& path) : given_(path) {
    // Any file but the kernel's: the script, not a page, names it.
    const platform::FileReach reach({"/"});
    // An empty path is not looked up but counts as missing, and the script reads "no such file".
    const platform::FileReach::Result reached = path.empty() ? platform::FileReach::Result{platform::FileReach::Verdict::Missing, {}}
                                                             : reach.reach(platform::toUtf8(path));
    if (reached.verdict != platform::FileReach::Verdict::Reached)
        throw epubRuntimeException(refusal(path, reachFault(reached.verdict)));
    // The name tested is the one the script gave, while the bytes below are read through the
    // resolved path; for a symbolic link the two names can differ.
    if (fileKindOf(path) != FileKind::Image)
        throw epubRuntimeException(refusal(path, u"its name is no picture's (.jpg, .jpeg, .png, .gif, .svg)"));
    path_ = platform::fromUtf8(reached.path);
    const FileType* shown = imageTypeOfFile(path_);
    if (!shown) throw epubRuntimeException(refusal(path, u"its bytes are not those of a picture"));
    // The type comes from the file's bytes, so giving a picture another extension does not get it
    // past this check.
    if (!shown->core)
        throw epubRuntimeException(refusal(path, platform::fromUtf8(platform::asciiUpper(shown->extension)) +
                                                     u" pictures go into no book without a fallback"));
    boost::system::error_code error;
    const auto size = boost::filesystem::file_size(reached.path, error);
    // A file of exactly kCopiedFileLimit bytes is still accepted, and a size that cannot be read
    // is no ground for refusal here.
    if (!error && size > kCopiedFileLimit)
        throw epubRuntimeException(refusal(path, u"larger than " + platform::wideDecimal(megabytes(kCopiedFileLimit)) +
                                                     u" MB, the most a file of a book may be"));
}

void epubCover::place(epubBook& book) {
    // page_ is set last, so it tells a finished placement from one that threw; after a failure the
    // call can be made again.
    if (page_) return;
    // Has to exist before the first change to the book: it marks the state to which its destructor
    // returns unless commit() was called.
    epubBookAddition addition(book);
    std::shared_ptr<epubResource> image;
    try {
        image = book.folder().addResource(path_, epubResourcesFolder::Sharing::OneCopyPerFile, book.pictureSizing());
    } catch (const epubCantFindFile&) {
        // Gone since it was chosen.
        throw epubRuntimeException(refusal(given_, u"no such file"));
    }
    std::shared_ptr<epubHtmlResource> page = book.folder().addNewPage(kPageName, "PLACEHOLDER");
    page->setDocument(parseCleanedPage(cleanMarkup(pageTemplate)));
    xercesc::DOMDocument* document = page->document();
    xercesc::DOMElement* box = document ? firstElement(document, u"body") : nullptr;
    // Covers both a template that gave no document and one without a body; the throw also takes
    // back the picture added above.
    if (!box) throw epubCantWriteFile(page->fullPath());
    xercesc::DOMElement* img = document->createElementNS(kXhtmlNamespace, u"img");
    box->appendChild(img);
    // The link has to climb out of the page's own folder first: a picture at Images/a.jpg is named
    // ../Images/a.jpg.
    img->setAttribute(u"src", (u"../" + image->relativePath()).c_str());
    img->setAttribute(u"alt", coverText(book).c_str());
    // The cast gives null when the resource is not an epubImageResource, and setPicture then
    // receives that null.
    page->setPicture(path_, std::dynamic_pointer_cast<epubImageResource>(image));
    // What can throw lies above this line. Moving the two shared pointers below cannot, so a
    // committed cover is also a remembered one.
    addition.commit();
    image_ = std::move(image);
    page_ = std::move(page);
}

const std::u16string& epubCover::path() const { return path_; }
const std::shared_ptr<epubResource>& epubCover::image() const { return image_; }
const std::shared_ptr<epubHtmlResource>& epubCover::page() const { return page_; }

}  // namespace epub
