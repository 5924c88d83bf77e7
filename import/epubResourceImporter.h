#pragma once
// The interface of the importers: one source file into the book.
#include <memory>
#include <string>
#include <vector>

namespace epub { class epubBook; }

namespace epubImport {

// Turns one input file into book content.
class epubResourceImporter {
public:
    explicit epubResourceImporter(const std::u16string& sourcePath) : sourcePath_(sourcePath) {}
    virtual ~epubResourceImporter() = default;
    // Adds the file's content to the book whole, or raises and adds nothing.
    virtual void importInto(std::shared_ptr<epub::epubBook> book, const std::u16string& title) = 0;
    // What the last import left out without failing, one line each, naming the file.
    const std::vector<std::u16string>& problems() const { return problems_; }

protected:
    std::u16string sourcePath_;
    std::vector<std::u16string> problems_;
    std::shared_ptr<epub::epubBook> book_;
};

}  // namespace epubImport
