// A book's pages saved into their own files, for the tests.
#include "SavedResources.h"

#include "book/epubBook.h"
#include "book/epubHtmlResource.h"
#include "book/epubResourcesFolder.h"
#include "core/TextFileWriter.h"

namespace testsupport {

void saveResources(epub::epubBook& book) {
    book.readyPagesForSaving();
    const auto resources = book.folder().allResources();
    for (const auto& resource : *resources) {
        if (!resource->tryLock()) resource->throwLockHeld();
        const epub::epubResourceLockHolder holder(*resource);
        auto* page = dynamic_cast<epub::epubHtmlResource*>(resource.get());
        if (!page) continue;
        if (const auto bytes = page->savedBytes()) epub::writeFileBytes(page->fullPath(), *bytes);
    }
}

}  // namespace testsupport
