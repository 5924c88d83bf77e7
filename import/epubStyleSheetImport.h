#pragma once
// Brings a page's style sheets into the book, with every file they reach.
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <xercesc/dom/DOMDocument.hpp>

#include "markup/css/CssReferences.h"

namespace epub {
class epubResource;
class epubResourcesFolder;
}  // namespace epub

namespace epubImport {

// Copies the local style sheets a page links, and every local file that they, its style
// elements and its style attributes reach through @import and url(), into the book once: style
// sheets into the styles folder, fonts into the fonts folder, images into the images folder. The
// references are rewritten to the copies; a reference to a file that cannot be read or that the
// book cannot hold is taken out, and so is a link to a remote style sheet (with its element);
// remote url() values stay.
class epubStyleSheetImport {
public:
    // Told the path of each style sheet or file that a reference names but that cannot be read.
    using ReportUnreadable = std::function<void(const std::u16string& path)>;

    epubStyleSheetImport(epub::epubResourcesFolder& folder, ReportUnreadable report);

    // `pagePath` is the path of the page's source file, to which its references are relative.
    // Raises epubCantWriteFile when a rewritten style sheet cannot be written into the book.
    void importPageStyles(xercesc::DOMDocument& document, const std::u16string& pagePath);

private:
    // A style sheet copied in whose references are still to be rewritten.
    struct PendingSheet {
        std::shared_ptr<epub::epubResource> resource;
        std::string text;
        std::u16string folder;
    };

    std::string rewriteStyle(const std::string& css, const std::u16string& folder);
    epub::CssRewrite answer(const std::string& url, bool isImport, const std::u16string& folder);
    // The book's copy of the style sheet at `path`, copied in now if it is not yet; null when it
    // cannot be read.
    std::shared_ptr<epub::epubResource> styleSheet(const std::u16string& path);
    // The book's copy of an image or a font; null when it cannot be read.
    std::shared_ptr<epub::epubResource> plainFile(const std::u16string& path);
    // Rewrites and writes the style sheets copied in, those they import included, one at a time:
    // an @import loop ends at a sheet already in the book.
    void finishStyleSheets();

    epub::epubResourcesFolder& folder_;
    ReportUnreadable report_;
    std::deque<PendingSheet> pending_;
};

}  // namespace epubImport
