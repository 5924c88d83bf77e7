#pragma once
// The interface of the importers: one source file into the book.
#include <memory>
#include <string>

namespace epub { class epubBook; }

namespace epubImport {

// Turns one input file into book content.
class epubResourceImporter {
public:
    explicit epubResourceImporter(const std::u16string& sourcePath) : sourcePath_(sourcePath) {}
    virtual ~epubResourceImporter() = default;
    virtual void importInto(std::shared_ptr<epub::epubBook> book, const std::u16string& title) = 0;

protected:
    std::u16string sourcePath_;
    std::shared_ptr<epub::epubBook> book_;
};

}  // namespace epubImport
