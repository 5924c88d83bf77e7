// The importer of HTML pages.
#include "import/epubHtmlResourceImport.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <utility>

#include "book/epubBook.h"
#include "book/epubBookAddition.h"
#include "book/epubHtmlResource.h"
#include "core/LowerExtension.h"
#include "core/epubExceptions.h"
#include "import/PageHead.h"
#include "import/PageImages.h"
#include "import/PageReach.h"
#include "import/epubStyleSheetImport.h"
#include "markup/html/HtmlStartTags.h"
#include "markup/html/MarkupCleaning.h"
#include "markup/html/MarkupLimits.h"
#include "markup/text/PageDecoding.h"
#include "markup/xhtml/XhtmlParsing.h"
#include "markup/xhtml/XmlPageReading.h"
#include "platform/Decimal.h"
#include "platform/FileDescriptor.h"
#include "platform/PercentDecoding.h"
#include "platform/RegularFile.h"
#include "platform/Strings.h"

namespace epubImport {

namespace {

constexpr char16_t kNotText[] = u"not a text file (it holds NUL bytes)";

// Why a page's bytes are no page, for the error that names it.
std::u16string undecodable(const std::u16string& path, const epub::DecodedPage& decoded) {
    if (decoded.outcome == epub::DecodeOutcome::UnknownEncoding)
        return path + u": unknown encoding \"" + platform::fromUtf8(decoded.encoding.name) + u"\"";
    if (decoded.outcome == epub::DecodeOutcome::RefusedEncoding)
        return path + u": the encoding \"" + platform::fromUtf8(decoded.encoding.name) +
               u"\" is refused, as browsers refuse it: its shifted bytes can hide markup";
    return path + u": " + kNotText;
}

// A page in a 16- or 32-bit encoding holds NUL bytes in its characters; in any other encoding
// they are NUL characters, which no text holds, and decodePage refuses the page for them. Seen in
// the first bytes, they spare reading the rest.
std::u16string binaryFromTheStart(std::string_view head) {
    if (head.find('\0') == std::string_view::npos) return {};
    // Only a byte-order mark or the bytes of "<?" give a wide encoding, whatever the syntax.
    if (epub::unitOf(epub::detectPageEncoding(head, epub::PageSyntax::Html).name) > 1) return {};
    return kNotText;
}

// An XHTML file is read as XML, as browsers read it, and any other page as HTML.
epub::PageSyntax syntaxOf(const std::u16string& path) {
    const std::string extension = epub::lowerExtension(path);
    return extension == "xhtml" || extension == "xht" || extension == "xml" ? epub::PageSyntax::Xml : epub::PageSyntax::Html;
}

}  // namespace

void epubHtmlResourceImport::importInto(std::shared_ptr<epub::epubBook> book, const std::u16string& title) {
    book_ = std::move(book);
    problems_.clear();
    std::size_t elementsCut = 0;
    epub::DocumentPtr document;
    epub::RenamedIds renamedIds;
    try {
        // The page's one cleaning: saving makes it valid XHTML, but does not clean it again.
        document = epub::parseCleanedPage(cleanedPage(elementsCut), &renamedIds);
    } catch (const epub::epubMarkupError& e) {
        throw epub::epubCantReadFile(sourcePath_ + u": the markup cannot be cleaned into XHTML: " + e.message());
    }
    if (elementsCut != 0) {
        const std::u16string most = platform::fromUtf8(std::to_string(epub::kMaxAttributes));
        problems_.push_back(sourcePath_ + u": " + platform::fromUtf8(std::to_string(elementsCut)) +
                            (elementsCut == 1 ? u" element carries" : u" elements carry") + u" more than " + most +
                            u" attributes; only the first " + most + u" of each are kept");
    }

    epub::epubBookAddition addition(*book_);
    std::shared_ptr<epub::epubHtmlResource> page = book_->addPage();
    PageHead::declareUtf8(*document);
    PageHead::giveTitle(*document, title);
    const PageReach reach(sourcePath_, book_->resourceRoots());
    for (std::u16string& problem : PageImages(*book_, sourcePath_, reach).bringIn(*document))
        problems_.push_back(std::move(problem));
    for (std::u16string& problem : epubStyleSheetImport(*book_, sourcePath_, reach).importPageStyles(*document))
        problems_.push_back(std::move(problem));
    page->setDocument(std::move(document));
    page->setRenamedIds(std::move(renamedIds));
    // Links to this file from other pages lead here once the book is closed.
    book_->folder().sources().rememberPage(sourcePath_, page);
    addition.commit();
}

// The page's text, decoded, read as XML where it is XHTML, within the limits of its markup, and
// cleaned once. Each step's input is let go once the next has it, so that no more than two forms
// of the page are held at a time.
std::string epubHtmlResourceImport::cleanedPage(std::size_t& elementsCut) const {
    const epub::PageSyntax syntax = syntaxOf(sourcePath_);
    epub::DecodedPage decoded =
        epub::decodePage(readFileBytes(sourcePath_, epub::kPageSizeLimit, binaryFromTheStart), syntax);
    if (decoded.outcome != epub::DecodeOutcome::Decoded) throw epub::epubCantReadFile(undecodable(sourcePath_, decoded));
    epub::XmlPage xml = epub::readXmlPage(decoded.text, syntax);
    if (xml.outcome == epub::XmlPageOutcome::ExpandsTooFar)
        throw epub::epubCantReadFile(sourcePath_ + u": its entities would expand to more than " +
                                     platform::fromUtf8(std::to_string(xml.expansionLimit)) +
                                     u" characters, the most a page of its size may expand to");
    std::string markup;
    if (xml.outcome == epub::XmlPageOutcome::Rewritten) {
        markup = std::move(xml.text);
    } else {
        std::optional<std::string> read = epub::htmlAsBrowsersRead(decoded.text);
        markup = read ? std::move(*read) : std::move(decoded.text);
    }
    decoded = {};
    std::size_t cutHere = 0;
    std::string cleaned = epub::cleanMarkup(markup, &cutHere);
    elementsCut = xml.elementsCut + cutHere;
    return cleaned;
}

std::string epubHtmlResourceImport::readFileBytes(const std::u16string& path, std::uint64_t limit,
                                                  const HeadCheck& refuseHead) {
    // Non-blocking, so that a FIFO is seen for what it is instead of waiting for a writer; what
    // the file is, and how large, is known before any of it is read.
    platform::FileDescriptor file(::open(platform::toUtf8(path).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!file.valid())
        throw epub::epubCantReadFile(path + (errno == ENOENT || errno == ENOTDIR ? u": no such file" : u": cannot be read"));
    struct stat status;
    if (::fstat(file.get(), &status) != 0) throw epub::epubCantReadFile(path + u": cannot be read");
    if (S_ISDIR(status.st_mode)) throw epub::epubCantReadFile(path + u": a folder, not a file");
    if (!S_ISREG(status.st_mode)) throw epub::epubCantReadFile(path + u": not a regular file");
    const auto size = static_cast<std::uint64_t>(status.st_size);

    std::string bytes(static_cast<std::size_t>(std::min<std::uint64_t>(size, kHeadBytes)), '\0');
    if (platform::readAt(file.get(), 0, &bytes[0], bytes.size()) != bytes.size())
        throw epub::epubCantReadFile(path + u": changed while it was read");
    if (refuseHead) {
        const std::u16string reason = refuseHead(bytes);
        if (!reason.empty()) throw epub::epubRefusedFile(path, reason);
    }
    if (size > limit)
        throw epub::epubRefusedFile(path, u"larger than " + platform::wideDecimal(epub::megabytes(limit)) +
                                              u" MB, the most that is read of such a file");
    const std::size_t head = bytes.size();
    bytes.resize(static_cast<std::size_t>(size));
    // A file that shrank while being read is not read as a whole.
    if (platform::readAt(file.get(), head, &bytes[head], bytes.size() - head) != bytes.size() - head)
        throw epub::epubCantReadFile(path + u": changed while it was read");
    return bytes;
}

std::u16string epubHtmlResourceImport::unescapePath(const std::u16string& path) {
    return platform::fromUtf8(platform::percentDecoded(platform::toUtf8(path)));
}

}  // namespace epubImport
