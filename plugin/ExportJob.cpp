// The object behind one ePubExporter script value: book operations with their reports.
#include "plugin/ExportJob.h"

#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "book/epubBook.h"
#include "core/epubExceptions.h"
#include "export/epubExporterInterface.h"
#include "export/epubExportingFactory.h"
#include "import/epubResourceImportFactory.h"
#include "platform/Interruption.h"
#include "platform/Strings.h"
#include "plugin/CancelPoll.h"
#include "plugin/ErrorReport.h"

namespace {

// The line goes out in one write: lines of operations on other threads cannot get between its
// name and its line feed.
void progress(const char* operation) { std::cout << (std::string(operation) + '\n') << std::flush; }

void reportWide(const epub::epubRuntimeException& e) {
    reportError(platform::toUtf8(e.message()).c_str(), nullptr);
}

// The handlers of Open, InsertImage and SetMetadata; must be called from a catch block. A
// failure of an interrupted process is its interruption: nothing is reported, and there is no
// pause after it.
JobOutcome reportCaught() {
    if (platform::interrupted()) return JobOutcome::Failed;
    try {
        throw;
    } catch (const epub::epubRuntimeException& e) {
        reportWide(e);
    } catch (const epub::epubBaseException& e) {
        reportError(e.what(), nullptr);
    } catch (const std::exception& e) {
        reportError(e.what(), nullptr);
    } catch (...) {
        reportError("Unknown error", nullptr);
    }
    return JobOutcome::Failed;
}

}  // namespace

JobOutcome ExportJob::Open(const std::string& path) {
    progress("Open");
    try {
        book.reset();
        targetPath = path;
        book = std::make_shared<epub::epubBook>();
        return JobOutcome::Done;
    } catch (...) {
        return reportCaught();
    }
}

JobOutcome ExportJob::InsertImage(const std::string& path, const std::string& title) {
    progress("InsertImage");
    if (!book) return JobOutcome::Failed;
    try {
        epubImport::epubResourceImportFactory factory;
        epubImport::epubResourceImporter* importer = factory.createImporter(platform::fromUtf8(path));
        importer->importInto(book, platform::fromUtf8(title));
        // What the page left out costs the page nothing, but the user learns of each; a page
        // that leaves out thousands of pictures pauses once, not once for each.
        std::vector<std::string> problems;
        for (const std::u16string& problem : importer->problems()) problems.push_back(platform::toUtf8(problem));
        reportErrors(problems);
        return JobOutcome::Done;
    } catch (...) {
        return reportCaught();
    }
}

JobOutcome ExportJob::SetMetadata(const std::string& key, const std::string& value) {
    progress("SetMetadata");
    if (!book) return JobOutcome::Failed;
    try {
        const std::u16string wideValue = platform::fromUtf8(value);
        const std::u16string wideKey = platform::fromUtf8(key);
        book->addMetadata(wideKey, wideValue);
        return JobOutcome::Done;
    } catch (...) {
        return reportCaught();
    }
}

JobOutcome ExportJob::Close() {
    progress("Close");
    if (!book) return JobOutcome::Failed;
    try {
        epub::epubExportingFactory factory(epub::isCancelRequested);
        std::shared_ptr<epub::epubExporterInterface> exporter =
            factory.createExporter(platform::fromUtf8(targetPath), book);
        if (!exporter) throw epub::epubRuntimeException(u"Unknown file extension");
        exporter->exportBook();
        book.reset();
        // Once the book replaced its target a signal changes nothing of it: the Close is done,
        // and an interrupted script, which learns nothing more, is told where its user looks.
        if (platform::interrupted())
            std::cerr << ("Close: " + targetPath + " was written whole before the interrupt took effect\n") << std::flush;
        return JobOutcome::Done;
    } catch (const epub::epubCantWriteFile& e) {
        if (!platform::interrupted()) reportError("##err_open_file##", platform::toUtf8(e.message()).c_str());
    } catch (const epub::epubCancel&) {
        return JobOutcome::Cancelled;
    } catch (...) {
        reportCaught();
    }
    return JobOutcome::Failed;
}
