// One addition to a book that happens whole or not at all.
#include "book/epubBookAddition.h"

#include "book/epubBook.h"

namespace epub {

epubBookAddition::epubBookAddition(epubBook& book) : folder_(book.folder()), mark_(folder_.checkpoint()) {}

epubBookAddition::~epubBookAddition() {
    if (committed_)
        folder_.keep(mark_);
    else
        folder_.rollBack(mark_);
}

void epubBookAddition::commit() { committed_ = true; }

}  // namespace epub
