// Close on a file system that fills up: in the temporary directory while the archive is written
// or when no names are left, in /dev/shm, and at the target while the finished book is put
// there. The cases that a full disk injected through platform's write seam shows as well run
// without root in tests/plugin/InjectedFullDiskTest.cpp.
#include <boost/filesystem.hpp>
#include <cstdio>

#include "FaultFixture.h"

using testsupport::exists;
using testsupport::readFile;
using testsupport::writeFile;

namespace {

const std::string kPrevious = "the book exported before, which must survive";

class FullDiskTest : public faulttest::FaultTest {
protected:
    void SetUp() override {
        FaultTest::SetUp();
        std::string why;
        if (!isolate(why)) GTEST_SKIP() << why;
        prepareTarget();
    }

    // The target holds the previous book, or nothing when there was none; nothing else is
    // beside it, nothing is left in the temporary directory or in /dev/shm.
    void expectUntouched(bool hadPrevious) const {
        if (hadPrevious) {
            EXPECT_TRUE(readFile(target_) == kPrevious) << "the previous book was replaced";
            EXPECT_EQ(entries(outDir_), std::vector<std::string>{"book.epub"});
        } else {
            EXPECT_FALSE(exists(target_));
            EXPECT_EQ(entries(outDir_), std::vector<std::string>{});
        }
        EXPECT_EQ(tempEntries(), std::vector<std::string>{});
        EXPECT_EQ(shmEntries(), std::vector<std::string>{});
    }

};

TEST_F(FullDiskTest, ArchiveThatDoesNotFitInTheTemporaryDirectory) {
    // The image fits in the working folder, its archive does not fit beside it.
    const std::string image = workDir() + "/large.jpg";
    exporttest::writeNoiseFile(image, 8 << 20);
    mountTmpfs(tempDir(), "12m");
    for (const bool hadPrevious : {false, true}) {
        SCOPED_TRACE(hadPrevious ? "previous book at the target" : "no previous book");
        if (hadPrevious) writeFile(target_, kPrevious);
        const auto result = runHost({target_, image, "Large"});
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(faulttest::line(result.out, "insert"), "insert true InsertImage:OK");
        EXPECT_EQ(faulttest::line(result.out, "close"), "close false Close:FAIL");
        const auto errors = faulttest::errorLines(result.err);
        ASSERT_EQ(errors.size(), 1u) << result.err;
        EXPECT_NE(errors[0].find(target_), std::string::npos) << errors[0];
        EXPECT_NE(errors[0].find("No space left on device"), std::string::npos) << errors[0];
        expectUntouched(hadPrevious);
    }
}

TEST_F(FullDiskTest, PackageDocumentsWithoutNamesLeftInTheTemporaryDirectory) {
    // The script fills the file system with empty files after the page is in; the first package
    // document cannot even be created.
    struct Case {
        const char* name;
        const char* size;
        const char* fill;
    };
    const Case cases[] = {
        {"no names left, no previous book", "4m,nr_inodes=200", "@fillnames"},
        {"no names left, previous book", "4m,nr_inodes=200", "@fillnames"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mountTmpfs(tempDir(), c.size);
        const bool hadPrevious = &c != &cases[0];
        if (hadPrevious) writeFile(target_, kPrevious);
        const auto result = runHost({target_, exporttest::fixture("small.jpg"), "Small", c.fill});
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(faulttest::line(result.out, "insert"), "insert true InsertImage:OK");
        EXPECT_EQ(faulttest::line(result.out, "close"), "close false Close:FAIL");
        const auto errors = faulttest::errorLines(result.err);
        ASSERT_EQ(errors.size(), 1u) << result.err;
        EXPECT_EQ(errors[0].rfind("Error:##err_open_file## \"" + tempDir() + "/", 0), 0u) << errors[0];
        expectUntouched(hadPrevious);
        unmountLast();
    }
}

TEST_F(FullDiskTest, NamedLocksThatCannotBeMade) {
    // With /dev/shm full no page or picture can have its lock: the import fails and adds
    // nothing, not even a file to the working folder, and the book is still written.
    mountTmpfs("/dev/shm", "16k");
    const std::string full = "/dev/shm/full";
    {
        std::string block(4096, 'x');
        std::FILE* file = std::fopen(full.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::setvbuf(file, nullptr, _IONBF, 0);
        while (std::fwrite(block.data(), 1, block.size(), file) == block.size()) {
        }
        std::fclose(file);
    }
    const auto result = runHost({target_, exporttest::fixture("small.jpg"), "Picture"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(faulttest::line(result.out, "insert"), "insert false InsertImage:FAIL");
    EXPECT_EQ(faulttest::errorLines(result.err), std::vector<std::string>{"Error:epubResource constructor"});
    EXPECT_EQ(faulttest::line(result.out, "close"), "close true Close:OK");
    std::vector<std::string> files;
    for (const auto& entry : exporttest::readArchive(target_))
        if (entry.name.back() != '/') files.push_back(entry.name);
    EXPECT_EQ(files, (std::vector<std::string>{"mimetype", "META-INF/container.xml", "OEBPS/content.opf",
                                               "OEBPS/toc.ncx"}));
    EXPECT_EQ(tempEntries(), std::vector<std::string>{});
    EXPECT_EQ(shmEntries(), std::vector<std::string>{"full"});
}

TEST_F(FullDiskTest, PageAddedWhenNoLockCanBeMadeLosesNothingElse) {
    // The book has its pages when /dev/shm fills up: the next page cannot have its lock and is
    // not added, and Close still writes every page that was, taking their existing locks.
    mountTmpfs("/dev/shm", "64k");
    // Three different files: a source file added again would be the same resource.
    const std::string third = workDir() + "/third.jpg";
    writeFile(third, readFile(exporttest::fixture("small.jpg")));
    const auto result = runHost({target_, exporttest::fixture("small.jpg"), "First", exporttest::fixture("tiny.jpg"),
                                 "Second", "@fillshm", third, "Lost"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(faulttest::lines(result.out, "insert"),
              (std::vector<std::string>{"insert true InsertImage:OK", "insert true InsertImage:OK",
                                        "insert false InsertImage:FAIL"}));
    EXPECT_EQ(faulttest::errorLines(result.err), std::vector<std::string>{"Error:epubResource constructor"});
    EXPECT_EQ(faulttest::line(result.out, "close"), "close true Close:OK");
    std::vector<std::string> images;
    for (const auto& entry : exporttest::readArchive(target_))
        if (entry.name.rfind("OEBPS/Images/", 0) == 0 && entry.name.back() != '/') images.push_back(entry.name);
    EXPECT_EQ(images, (std::vector<std::string>{"OEBPS/Images/secimage.jpg", "OEBPS/Images/secimage00002.jpg"}));
    EXPECT_EQ(tempEntries(), std::vector<std::string>{});
    EXPECT_EQ(shmEntries(), std::vector<std::string>{});
}

TEST_F(FullDiskTest, TargetFolderOnAFullFileSystem) {
    // The archive is made in the temporary directory and copied across to the small target
    // folder, where it does not fit.
    const std::string image = workDir() + "/large.jpg";
    exporttest::writeNoiseFile(image, 1 << 20);
    mountTmpfs(outDir_, "256k");
    for (const bool hadPrevious : {false, true}) {
        SCOPED_TRACE(hadPrevious ? "previous book at the target" : "no previous book");
        if (hadPrevious) writeFile(target_, kPrevious);
        const auto result = runHost({target_, image, "Large"});
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(faulttest::line(result.out, "close"), "close false Close:FAIL");
        EXPECT_EQ(faulttest::errorLines(result.err),
                  std::vector<std::string>{"Error:##err_open_file## \"Can't copy temp file to " + target_ + "\""});
        expectUntouched(hadPrevious);
    }
}

}  // namespace
