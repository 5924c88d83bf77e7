#pragma once
// One addition to a book that happens whole or not at all.
#include "book/epubResourcesFolder.h"

namespace epub {

class epubBook;

// Everything added to the book while this object lives is taken back when it goes, with the
// files and the names it took, unless commit() was called: a failed import leaves the book as
// it was before it.
class epubBookAddition {
public:
    explicit epubBookAddition(epubBook& book);
    ~epubBookAddition();
    epubBookAddition(const epubBookAddition&) = delete;
    epubBookAddition& operator=(const epubBookAddition&) = delete;

    void commit();

private:
    epubResourcesFolder& folder_;
    epubResourcesFolder::Checkpoint mark_;
    bool committed_ = false;
};

}  // namespace epub
