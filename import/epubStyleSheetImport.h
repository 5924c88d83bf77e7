#pragma once
// Brings a page's style sheets into the book, with every file they reach.
#include <deque>
#include <memory>
#include <string>
#include <vector>
#include <xercesc/dom/DOMDocument.hpp>

#include "book/epubFileResource.h"
#include "markup/css/CssReferences.h"

namespace epub {
class epubBook;
class epubResource;
class epubResourcesFolder;
}  // namespace epub

namespace epubImport {

class PageReach;

// Copies the local style sheets a page links, and every local file that they, its style
// elements and its style attributes reach through @import and url(), into the book once: style
// sheets into the styles folder, fonts into the fonts folder, images into the images folder. The
// references are rewritten to the copies; a reference to a file the page may not reach, that
// cannot be read or that the book cannot hold is taken out, and so is a link to a remote style
// sheet (with its element) and every remote reference the book may not load (epubBook::mayLoadRemote),
// which only style sheets keep: the page's own style text loads nothing from the net. What a
// style sheet keeps, its copy writes as the web page loaded it ("//host/font.woff" with the
// scheme platform::kWebScheme) and records (epubFileResource::remoteReferences) for the package.
class epubStyleSheetImport {
public:
    // `pagePath` is the path of the page's source file, to which its references are relative;
    // `reach` tells which files it may bring in.
    epubStyleSheetImport(epub::epubBook& book, const std::u16string& pagePath, const PageReach& reach);

    // Returns one line per reference left out, naming the page, the reference and why; the
    // remote references of a style sheet, or of the page's style elements and attributes
    // together, in one line per sheet. Raises epubCantWriteFile when a rewritten style sheet
    // cannot be written into the book.
    std::vector<std::u16string> importPageStyles(xercesc::DOMDocument& document);

private:
    // A style sheet copied in whose references are still to be rewritten.
    struct PendingSheet {
        std::shared_ptr<epub::epubFileResource> resource;
        std::string text;
        std::string folder;
        std::u16string path;  // of its source file
    };

    // Where style text stands: a page's style elements and attributes, or a style sheet of its own.
    enum class StyleText { Page, Sheet };

    std::string rewriteStyle(const std::string& css, const std::string& folder, StyleText where);
    epub::CssRewrite answer(const std::string& url, bool isImport, const std::string& folder, StyleText where);
    // The book's copy of the style sheet `reference` names, copied in now if it is not yet;
    // null with `why` set when the page may not bring it in or it cannot be read.
    std::shared_ptr<epub::epubResource> styleSheet(const std::string& reference, const std::string& folder,
                                                   std::u16string& why);
    // The book's copy of a file the page may reach; null with `why` set when it cannot be copied.
    std::shared_ptr<epub::epubResource> plainFile(const std::u16string& path, std::u16string& why);
    void leftOut(const char16_t* what, const std::string& reference, const std::u16string& why);
    // One line for the remote references the style text of `where` lost, if any.
    void reportRemote(const std::u16string& where);
    // Rewrites and writes the style sheets copied in, those they import included, one at a time:
    // an @import loop ends at a sheet already in the book. Each sheet records the remote
    // references it kept.
    void finishStyleSheets();
    // Those of the remote references the sheet kept that are still in `css`, its text once the
    // rules a browser ignores are gone: what such a rule named is loaded by nobody.
    std::vector<epub::RemoteReference> keptIn(const std::string& css);

    const epub::epubBook& book_;
    epub::epubResourcesFolder& folder_;
    std::u16string pagePath_;
    const PageReach& reach_;
    std::deque<PendingSheet> pending_;
    std::vector<std::u16string> problems_;
    // The remote references left out of the style text being rewritten.
    std::vector<std::string> remote_;
    // The remote references the style sheet being rewritten keeps.
    std::vector<epub::RemoteReference> kept_;
};

}  // namespace epubImport
