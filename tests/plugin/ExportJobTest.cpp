// The book operations behind a script value: their outcomes and what they report.
#include "plugin/ExportJob.h"

#include <chrono>

#include "platform/Interruption.h"

#include "PluginTestSupport.h"
#include "support/FixturePaths.h"
#include "plugin/ErrorReport.h"

using testsupport::exists;

namespace {

const std::string kJpeg = testsupport::fixture("small.jpg");

class ExportJobTest : public plugintest::WithoutErrorPause<testsupport::PrivateTempTest> {
protected:
    struct Output {
        JobOutcome status;
        std::string out;
        std::string err;
    };
    template <typename Operation>
    Output capture(Operation operation) {
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const JobOutcome status = operation();
        const std::string out = testing::internal::GetCapturedStdout();
        return {status, out, testing::internal::GetCapturedStderr()};
    }

    plugintest::LogCapture log;
};

TEST_F(ExportJobTest, JobWithoutBookFailsSilently) {
    ExportJob job;
    const Output insert = capture([&] { return job.InsertImage(kJpeg, "t"); });
    const Output metadata = capture([&] { return job.SetMetadata("Title", "t"); });
    const Output close = capture([&] { return job.Close(); });
    EXPECT_EQ(JobOutcome::Failed, insert.status);
    EXPECT_EQ(JobOutcome::Failed, metadata.status);
    EXPECT_EQ(JobOutcome::Failed, close.status);
    EXPECT_EQ("InsertImage\n", insert.out);
    EXPECT_EQ("SetMetadata\n", metadata.out);
    EXPECT_EQ("Close\n", close.out);
    EXPECT_EQ("", insert.err + metadata.err + close.err);
}

TEST_F(ExportJobTest, ExportsToATargetEndingInEpubOfAnyCase) {
    for (const char* name : {"book.epub", "BOOK.EPUB", "Book.ePub"}) {
        const std::string target = workDir() + "/" + name;
        ExportJob job;
        EXPECT_EQ(JobOutcome::Done, capture([&] { return job.Open(target); }).status);
        EXPECT_EQ(JobOutcome::Done, capture([&] { return job.SetMetadata("anything at all", "value"); }).status);
        EXPECT_EQ(JobOutcome::Done, capture([&] { return job.InsertImage(kJpeg, "Picture"); }).status);
        const Output close = capture([&] { return job.Close(); });
        EXPECT_EQ(JobOutcome::Done, close.status) << name << close.err;
        EXPECT_EQ("Close\n", close.out);
        EXPECT_TRUE(exists(target)) << name;
        EXPECT_TRUE(tempEntries().empty()) << name;

        const Output again = capture([&] { return job.Close(); });
        EXPECT_EQ(JobOutcome::Failed, again.status);
        EXPECT_EQ("", again.err);
    }
}

TEST_F(ExportJobTest, TargetWithoutEpubExtensionIsUnknown) {
    for (const std::string name : {"book.zip", "book", "\xff\xfe.epub", ""}) {
        const std::string target = name.empty() ? name : workDir() + "/" + name;
        {
            ExportJob job;
            EXPECT_EQ(JobOutcome::Done, capture([&] { return job.Open(target); }).status);
            const Output close = capture([&] { return job.Close(); });
            EXPECT_EQ(JobOutcome::Failed, close.status) << name;
            EXPECT_EQ("Error:Unknown file extension\n", close.err) << name;
            ASSERT_FALSE(log.records().empty());
            EXPECT_EQ("Error:Unknown file extension", log.records().back().message);
            if (!name.empty()) {
                EXPECT_FALSE(exists(target)) << name;
            }
        }
        EXPECT_TRUE(tempEntries().empty()) << name;
    }
}

TEST_F(ExportJobTest, UnwritableTargetIsReportedAsFileError) {
    const std::string target = workDir() + "/missing folder/book.epub";
    {
        ExportJob job;
        capture([&] { return job.Open(target); });
        const Output close = capture([&] { return job.Close(); });
        EXPECT_EQ(JobOutcome::Failed, close.status);
        EXPECT_EQ(0u, close.err.rfind("Error:##err_open_file## \"", 0)) << close.err;
        EXPECT_FALSE(exists(target));
    }
    EXPECT_TRUE(tempEntries().empty());
}

TEST_F(ExportJobTest, ImportFailureIsReportedAndTheBookStaysOpen) {
    ExportJob job;
    const Output open = capture([&] { return job.Open(workDir() + "/book.epub"); });
    EXPECT_EQ(JobOutcome::Done, open.status);
    EXPECT_EQ("Open\n", open.out);
    const Output insert = capture([&] { return job.InsertImage(workDir() + "/no such page.html", "t"); });
    EXPECT_EQ(JobOutcome::Failed, insert.status);
    EXPECT_EQ(0u, insert.err.rfind("Error:", 0));
    EXPECT_NE(std::string::npos, insert.err.find("no such page.html")) << insert.err;
    EXPECT_EQ(JobOutcome::Done, capture([&] { return job.InsertImage(kJpeg, ""); }).status);
}

// Each picture a page leaves out is one error line; the page itself is done, and pauses once
// however many it left out.
TEST_F(ExportJobTest, PicturesLeftOutAreReportedOneLineEach) {
    ExportJob job;
    capture([&] { return job.Open(workDir() + "/book.epub"); });
    const std::string page = workDir() + "/page.html";
    std::string many;
    for (int i = 0; i < 100; ++i) many += "<img src=\"missing" + std::to_string(i) + ".png\"/>";
    testsupport::writeFile(page, "<html><body><p>x<img src=\"gone.png\"/><img src=\"https://example.org/a.png\"/>"
                                 "</p><p>" + many + "</p></body></html>");
    const std::size_t pauses = errorPauses();
    const Output insert = capture([&] { return job.InsertImage(page, "t"); });
    EXPECT_EQ(JobOutcome::Done, insert.status);
    EXPECT_EQ(0u, insert.err.find("Error:" + page + ": image \"gone.png\" left out: no such file\n"
                                  "Error:" + page + ": image \"https://example.org/a.png\" left out: a remote address; nothing is fetched\n"));
    EXPECT_EQ(102u, plugintest::countOf(insert.err, "Error:"));
    EXPECT_EQ(102u, log.records().size());
    EXPECT_EQ(pauses + 1, errorPauses());
}

// A signal that comes once the book is in place changes nothing of it: the Close is done, and
// says so on standard error, where the user of an interrupted host looks.
TEST_F(ExportJobTest, InterruptAfterTheTargetIsReplacedLeavesTheCloseDone) {
    static std::string target;
    target = workDir() + "/book.epub";
    ExportJob job;
    capture([&] { return job.Open(target); });
    capture([&] { return job.InsertImage(kJpeg, "Picture"); });
    platform::setInterruptionCheck([]() noexcept { return exists(target); });
    const Output close = capture([&] { return job.Close(); });
    platform::setInterruptionCheck(nullptr);
    EXPECT_EQ(JobOutcome::Done, close.status);
    EXPECT_EQ("Close: " + target + " was written whole before the interrupt took effect\n", close.err);
    EXPECT_TRUE(exists(target));
    EXPECT_TRUE(tempEntries().empty());
}

// An interrupt while a page's picture is being copied stops the page: it is no picture left out,
// so there is no error line and no pause, and the book keeps nothing of the page.
TEST_F(ExportJobTest, AnInterruptDuringAPictureCopyStopsThePageSilently) {
    static std::string images;
    ExportJob job;
    capture([&] { return job.Open(workDir() + "/book.epub"); });
    const std::string page = workDir() + "/page.html";
    testsupport::writeNoiseFile(workDir() + "/large.jpg", 4 << 20);
    testsupport::writeFile(page, "<html><body><p>x<img src=\"large.jpg\"/></p></body></html>");
    images = tempEntries().front() + "/OEBPS/Images";
    images = tempDir() + "/" + images;
    const std::size_t pauses = errorPauses();
    // Interrupted once the copy has made its file, and from then on, as a process is.
    static bool interrupted;
    interrupted = false;
    platform::setInterruptionCheck([]() noexcept { return interrupted = interrupted || !testsupport::namesIn(images).empty(); });
    const Output insert = capture([&] { return job.InsertImage(page, "t"); });
    platform::setInterruptionCheck(nullptr);
    EXPECT_EQ(JobOutcome::Failed, insert.status);
    EXPECT_EQ("", insert.err);
    EXPECT_EQ(pauses, errorPauses());
    EXPECT_EQ(testsupport::namesIn(images), std::vector<std::string>{});
}

TEST_F(ExportJobTest, OpenAgainReplacesTheBook) {
    ExportJob job;
    capture([&] { return job.Open(workDir() + "/a.epub"); });
    const std::vector<std::string> first = tempEntries();
    capture([&] { return job.Open(workDir() + "/b.epub"); });
    const std::vector<std::string> second = tempEntries();
    ASSERT_FALSE(first.empty());
    EXPECT_NE(first.front(), second.front());
    EXPECT_EQ(JobOutcome::Done, capture([&] { return job.Close(); }).status);
    EXPECT_TRUE(exists(workDir() + "/b.epub"));
    EXPECT_FALSE(exists(workDir() + "/a.epub"));
}

}  // namespace
