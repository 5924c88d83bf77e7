// The pictures an imported page shows, brought into the book or left out with a reason.
#include "import/PageImages.h"

#include <fcntl.h>

#include <map>
#include <type_traits>
#include <utility>
#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/dom/DOMText.hpp>

#include "markup/xml/DocumentElements.h"
#include "book/epubBook.h"
#include "book/epubResource.h"
#include "core/FileKinds.h"
#include "core/epubExceptions.h"
#include "import/DataUri.h"
#include "import/LeftOutReason.h"
#include "import/PageReach.h"
#include "markup/xml/XmlLibrary.h"
#include "platform/FileDescriptor.h"
#include "platform/Interruption.h"
#include "platform/PathParts.h"
#include "platform/RelativeUrl.h"
#include "platform/ScopedPath.h"
#include "platform/Strings.h"
#include "platform/TempPath.h"

namespace epubImport {

// References are gathered from the img elements into a table keyed by their text, so that a
// reference used ten times is tried once. Each is resolved and takes one of two routes: a data:
// URI is decoded into a scratch file, a local file is looked up through the page's reach. Both end
// in the book folder's addResource and give back a "../" reference; an empty result means failure
// and comes with a reason. The img elements are changed only after every reference has been tried.
static_assert(std::is_same<XMLCh, char16_t>::value, "wide strings are handed to Xerces as they are");

namespace {

// One img element and the attribute its reference was read from.
struct ImageUse {
    xercesc::DOMElement* element;
    const char16_t* attribute;
};

// Reference text -> its elements in document order; std::map orders by UTF-16 code units,
// which fixes the numbering of the copies.
using ReferenceTable = std::map<std::u16string, std::vector<ImageUse>>;

ReferenceTable collectReferences(xercesc::DOMDocument& document) {
    ReferenceTable references;
    for (xercesc::DOMElement* element : epub::elementsNamed(&document, u"img")) {
        // The attribute is kept because the new reference is written back to the same one. An img
        // with neither attribute lands under the empty key, which copyIn refuses.
        const char16_t* attribute = element->hasAttribute(u"src") ? u"src" : u"xlink:href";
        references[epub::fromXml(element->getAttribute(attribute))].push_back({element, attribute});
    }
    return references;
}

std::u16string shown(const std::u16string& reference) {
    if (reference.size() <= PageImages::kShownReferenceLength) return reference;
    // Counted in UTF-16 units; reference[cut] is the first unit dropped. If a pair lies at 199 and
    // 200, unit 200 is a low surrogate, so cut becomes 199 and the whole pair goes.
    std::size_t cut = PageImages::kShownReferenceLength;
    // A pair of surrogates stays whole.
    if (reference[cut] >= 0xDC00 && reference[cut] <= 0xDFFF) --cut;
    return reference.substr(0, cut) + u"\u2026";
}

// The bytes as a new file of the owner's only, unchanged (the text-file writer would turn LF
// into CR LF).
bool writeBytes(const std::u16string& path, const std::string& bytes) {
    // O_EXCL makes the open fail when the name is taken, so no existing file is overwritten. The
    // result of close counts as well, since a write error may show only there.
    platform::FileDescriptor file(::open(platform::toUtf8(path).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    return file.valid() && platform::writeAll(file.get(), bytes.data(), bytes.size()) && file.close();
}

void replaceByAltText(xercesc::DOMDocument& document, xercesc::DOMElement& element) {
    xercesc::DOMNode* parent = element.getParentNode();
    if (!parent) return;
    const XMLCh* alt = element.getAttribute(u"alt");
    // The text goes in first, because the element marks the place for it. A missing or empty alt
    // leaves nothing behind.
    if (alt && *alt) parent->insertBefore(document.createTextNode(alt), &element);
    // removeChild only detaches the node; its memory stays with the document, so the pointers in
    // the reference table remain valid.
    parent->removeChild(&element);
}

}  // namespace

PageImages::PageImages(epub::epubBook& book, const std::u16string& pagePath, const PageReach& reach)
    : book_(book), pagePath_(pagePath), reach_(reach) {}

std::vector<std::u16string> PageImages::bringIn(xercesc::DOMDocument& document) {
    std::vector<std::u16string> problems;
    const ReferenceTable references = collectReferences(document);
    // Holds pointers into `references`, which is const and outlives this list. The loop that fills
    // it leaves the DOM alone, so an interruption finds the img elements as they were.
    std::vector<std::pair<std::u16string, const std::vector<ImageUse>*>> rewrites;
    rewrites.reserve(references.size());
    for (const auto& entry : references) {
        // A page of many pictures is left at once: the unwinding takes back what came in.
        if (platform::interrupted()) throw epub::epubCancel();
        std::u16string reason;
        rewrites.emplace_back(copyIn(entry.first, reason), &entry.second);
        if (rewrites.back().first.empty())
            problems.push_back(pagePath_ + u": image \"" + shown(entry.first) + u"\" left out: " + reason);
    }
    for (const auto& rewrite : rewrites)
        for (const ImageUse& use : *rewrite.second) {
            if (rewrite.first.empty())
                replaceByAltText(document, *use.element);
            else
                use.element->setAttribute(use.attribute, rewrite.first.c_str());
        }
    return problems;
}

std::u16string PageImages::copyIn(const std::u16string& reference, std::u16string& reason) {
    using Kind = platform::ResolvedReference::Kind;
    if (reference.empty()) {
        reason = u"the reference is empty";
        return {};
    }
    const platform::ResolvedReference target = platform::resolveReference(platform::toUtf8(reference), reach_.folder());
    switch (target.kind) {
        case Kind::Data: return copyInData(target.path, reason);
        case Kind::Remote: reason = u"a remote address; nothing is fetched"; return {};
        case Kind::Script: reason = u"a script, which a book does not run"; return {};
        case Kind::SameDocument: reason = u"names no file, only a place in the page"; return {};
        case Kind::File:
        case Kind::Unusable: break;
    }
    // Unusable references come this way too: the reach turns them into their problem text and
    // gives back an empty path.
    const std::u16string source = reach_.file(target, reason);
    return source.empty() ? std::u16string() : copyInFile(source, reason);
}

std::u16string PageImages::copyInData(const std::string& uri, std::u16string& reason) {
    const std::optional<DataUri> data = parseDataUri(uri);
    if (!data) {
        reason = u"a malformed data: URI";
        return {};
    }
    const epub::FileType* type = epub::fileTypeOfMediaType(data->mediaType);
    // Being a known type is not enough: it must be an image and marked core. The null test has to
    // stay first, as the other two read through the pointer.
    if (!type || type->kind != epub::FileKind::Image || !type->core) {
        reason = u"a data: URI of type \"" + data->mediaType + u"\", which is no image type the book can carry";
        return {};
    }
    // The bytes become a file whose extension tells the book what it is.
    const std::u16string scratchPath = platform::tempFilePath();
    if (!platform::createNewDirectory(scratchPath)) {
        reason = u"no scratch folder for its bytes";
        return {};
    }
    // Stays in scope until the function returns, so it spans both the write and the addResource
    // call that is given the file's path.
    const platform::ScopedPath scratch(scratchPath);
    const std::u16string file = scratchPath + u"/image." + platform::fromUtf8(type->extension);
    if (!writeBytes(file, data->bytes)) {
        reason = u"its bytes cannot be stored";
        return {};
    }
    try {
        return u"../" + platform::relativeUrl(book_.folder().addResource(file)->relativePath());
    } catch (const epub::epubRuntimeException&) {
        // Must run inside the handler, because leftOutReason rethrows the current exception to
        // tell its kind. An epubCancel is not turned into a reason: it leaves this function and
        // bringIn as well.
        reason = leftOutReason(u"its bytes cannot be stored: ");
        return {};
    }
}

std::u16string PageImages::copyInFile(const std::u16string& source, std::u16string& reason) {
    const epub::FileKind kind = epub::fileKindOf(source);
    // Tested apart from the next case only to give a truer reason: a BMP is known as an image but
    // cannot be carried, while a text file is no picture at all.
    if (kind == epub::FileKind::Image && !epub::isCoreImage(source)) {
        reason = u"an image type an EPUB 2 book cannot carry without a fallback";
        return {};
    }
    if (kind != epub::FileKind::Image) {
        reason = u"not a picture the book knows by its extension";
        return {};
    }
    try {
        // Same form of reference as for data: URIs, so bringIn need not know which route a picture
        // took.
        return u"../" + platform::relativeUrl(book_.folder().addResource(source)->relativePath());
    } catch (const epub::epubRuntimeException&) {
        reason = leftOutReason(u"cannot be copied: ");
        return {};
    }
}

}  // namespace epubImport
