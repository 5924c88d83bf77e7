// Cancelling an export: the archive is abandoned, the signal used up, and nothing is left.
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "ExportFixture.h"
#include "core/epubExceptions.h"
#include "export/epubExporter.h"
#include "platform/CancelEvent.h"
#include "platform/Interruption.h"
#include "platform/Strings.h"

namespace {

// The host's part: this process's cancellation semaphore exists while the test runs.
class CancelTest : public exporttest::ExportTest {
protected:
    void SetUp() override {
        ExportTest::SetUp();
        pid_ = ::getpid();
        ASSERT_TRUE(platform::createCancelEvent(pid_));
    }
    void TearDown() override {
        platform::removeCancelEvent(pid_);
        ExportTest::TearDown();
    }
    // The check a host gives the exporter: its own event, used up when it is found set.
    epub::CancelCheck hostCheck() const {
        const pid_t pid = pid_;
        return [pid] { return platform::consumeCancelEvent(pid); };
    }
    pid_t pid_ = 0;
};

// Each case cancels one export: before it starts, or from another process while the archive
// is being written. Either way the export ends cancelled with no target, the signal is
// consumed, the working folder stays for the book to remove, and then nothing is left.
TEST_F(CancelTest, CancelledExportLeavesNothing) {
    for (const bool fromOtherProcess : {false, true}) {
        SCOPED_TRACE(fromOtherProcess ? "signalled by another process while packing"
                                      : "signalled before the export");
        auto book = exporttest::makeSampleBook();
        if (fromOtherProcess) exporttest::addLargeImage(*book, workDir(), 16 << 20);
        const auto identifiers = exporttest::resourceIdentifiers(*book);
        const std::string workingFolder = platform::toUtf8(book->workingFolderPath());
        const std::string target = workDir() + "/book.epub";

        pid_t child = -1;
        if (fromOtherProcess) {
            child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                // Waits until the archive file is being written, then asks the exporter to stop.
                const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
                while (!exporttest::libzipIsWriting(tempDir())) {
                    if (std::chrono::steady_clock::now() > deadline) ::_exit(2);
                    std::this_thread::sleep_for(std::chrono::microseconds(200));
                }
                ::_exit(platform::signalCancelEvent(getppid()) ? 0 : 3);
            }
        } else {
            ASSERT_TRUE(platform::signalCancelEvent(pid_));
        }

        EXPECT_THROW(epub::epubExporter(platform::fromUtf8(target), book, hostCheck()).exportBook(),
                     epub::epubCancel);

        if (child > 0) {
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
        }
        EXPECT_FALSE(testsupport::exists(target));
        EXPECT_EQ(platform::cancelEventCount(pid_), 0);
        EXPECT_TRUE(testsupport::exists(workingFolder));
        book.reset();
        expectNothingLeft(identifiers);
    }
}

// The check is asked while zip_close writes and compresses the archive, not only between the
// entries before it: a cancel or an interruption that comes then stops the writing, and the
// half-written archive goes with it.
std::string inspectedFolder;
bool interruptedWhileWriting() noexcept { return exporttest::libzipIsWriting(inspectedFolder); }

TEST_F(CancelTest, StopsInsideZipClose) {
    for (const bool interruption : {false, true}) {
        SCOPED_TRACE(interruption ? "the process interrupted" : "the export cancelled");
        auto book = exporttest::makeSampleBook();
        exporttest::addLargeImage(*book, workDir(), 16 << 20);
        const auto identifiers = exporttest::resourceIdentifiers(*book);
        const std::string target = workDir() + "/book.epub";

        // Only zip_close writes the archive's file (exporttest::kArchiveBeingWritten).
        bool askedWhileWriting = false;
        epub::CancelCheck check = [&] {
            askedWhileWriting = askedWhileWriting || exporttest::libzipIsWriting(tempDir());
            return !interruption && askedWhileWriting;
        };
        inspectedFolder = tempDir();
        if (interruption) platform::setInterruptionCheck(interruptedWhileWriting);
        EXPECT_THROW(epub::epubExporter(platform::fromUtf8(target), book, check).exportBook(), epub::epubCancel);
        platform::setInterruptionCheck(nullptr);

        if (!interruption) {
            EXPECT_TRUE(askedWhileWriting) << "the check was not asked inside zip_close";
        }
        EXPECT_FALSE(testsupport::exists(target));
        EXPECT_FALSE(exporttest::libzipIsWriting(tempDir())) << "the half-written archive stayed";
        book.reset();
        expectNothingLeft(identifiers);
    }
}

}  // namespace
