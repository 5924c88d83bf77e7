// The script's calls when the disk fills up, with the full disk injected through platform's
// write seam in this process: the cases of the export's full-disk tests that need no mount, so
// they run without root. Those that need a real file system stay there.
#include <boost/filesystem.hpp>

#include <sstream>

#include "PluginTestSupport.h"
#include "support/FixturePaths.h"
#include "support/ScopedFullDisk.h"
#include "support/ZipEntries.h"

using testsupport::exists;
using testsupport::namesIn;
using testsupport::readFile;
using testsupport::ScopedFullDisk;
using testsupport::writeFile;

namespace {

const std::string kPrevious = "the book exported before, which must survive";

class InjectedFullDiskTest : public plugintest::WithoutErrorPause<plugintest::LuaTest> {
protected:
    void SetUp() override {
        WithoutErrorPause::SetUp();
        outDir_ = workDir() + "/out";
        boost::filesystem::create_directories(outDir_);
        target_ = outDir_ + "/book.epub";
    }

    // Opens the book for target_, titled, and starts collecting the error lines.
    void open() {
        run("book = MakeEPub('" + target_ + "') book:SetMetadata('Title', 'Faults')");
        clearReceived();
        testing::internal::CaptureStderr();
    }
    // The result of the call on the book and the callback texts since the last call, as the
    // host's fault script prints them: "true InsertImage:OK".
    std::string call(const std::string& method) {
        run("result = book:" + method);
        lua_getglobal(L, "result");
        std::string line = lua_toboolean(L, -1) ? "true" : "false";
        lua_pop(L, 1);
        for (const auto& text : received()) line += " " + text;
        clearReceived();
        return line;
    }
    std::string insert(const std::string& path, const std::string& title) {
        return call("InsertImage('" + path + "', '" + title + "')");
    }
    // Closes the book, lets it go, and answers the Close line; the error lines since open()
    // are in errors_ then.
    std::string close() {
        const std::string line = call("Close()");
        run("book = nil collectgarbage('collect')");
        std::istringstream lines(testing::internal::GetCapturedStderr());
        errors_.clear();
        for (std::string text; std::getline(lines, text);)
            if (text.compare(0, 6, "Error:") == 0) errors_.push_back(text);
        return line;
    }

    // The target holds the previous book, or nothing when there was none; nothing else is
    // beside it and nothing is left in the temporary directory. (The named locks cannot be
    // told apart from those of other test programs in the shared /dev/shm; the export's
    // full-disk tests count them in a /dev/shm of their own.)
    void expectUntouched(bool hadPrevious) const {
        if (hadPrevious) {
            EXPECT_TRUE(readFile(target_) == kPrevious) << "the previous book was replaced";
            EXPECT_EQ(namesIn(outDir_), std::vector<std::string>{"book.epub"});
        } else {
            EXPECT_FALSE(exists(target_));
            EXPECT_EQ(namesIn(outDir_), std::vector<std::string>{});
        }
        EXPECT_EQ(tempEntries(), std::vector<std::string>{});
    }

    std::string outDir_;
    std::string target_;
    std::vector<std::string> errors_;
    plugintest::LogCapture log_;  // keeps the log records off standard error
};

TEST_F(InjectedFullDiskTest, PackageDocumentsThatDoNotFitInTheTemporaryDirectory) {
    for (const bool hadPrevious : {false, true}) {
        SCOPED_TRACE(hadPrevious ? "previous book at the target" : "no previous book");
        if (hadPrevious) writeFile(target_, kPrevious);
        open();
        EXPECT_EQ(insert(testsupport::fixture("small.jpg"), "Small"), "true InsertImage:OK");
        ScopedFullDisk disk(tempDir());
        EXPECT_EQ(close(), "false Close:FAIL");
        ASSERT_EQ(errors_.size(), 1u);
        EXPECT_EQ(errors_[0].rfind("Error:##err_open_file## \"" + tempDir() + "/", 0), 0u) << errors_[0];
        expectUntouched(hadPrevious);
    }
}

TEST_F(InjectedFullDiskTest, PagesThatCannotBeStartedInAFullTemporaryDirectory) {
    // Neither page can even have its placeholder, and nothing of them is left in the working
    // folder, whose package documents then cannot be written either.
    const std::string page = workDir() + "/page.html";
    writeFile(page, "<html><head><title>Page</title></head><body><p>Text</p></body></html>");
    open();
    ScopedFullDisk disk(tempDir());
    EXPECT_EQ(insert(testsupport::fixture("small.jpg"), "Small"), "false InsertImage:FAIL");
    EXPECT_EQ(insert(page, ""), "false InsertImage:FAIL");
    EXPECT_EQ(close(), "false Close:FAIL");
    ASSERT_EQ(errors_.size(), 3u);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(errors_[i].rfind("Error:" + tempDir() + "/epubConverter_", 0), 0u) << errors_[i];
        EXPECT_NE(errors_[i].find("/Part.xhtml"), std::string::npos) << errors_[i];
    }
    EXPECT_EQ(errors_[2].rfind("Error:##err_open_file## \"" + tempDir() + "/", 0), 0u) << errors_[2];
    expectUntouched(false);
}

TEST_F(InjectedFullDiskTest, NamedLocksThatCannotBeMade) {
    // With /dev/shm full no page or picture can have its lock: the import fails and adds
    // nothing, not even a file to the working folder, and the book is still written.
    open();
    {
        ScopedFullDisk disk("/dev/shm");
        EXPECT_EQ(insert(testsupport::fixture("small.jpg"), "Picture"), "false InsertImage:FAIL");
    }
    EXPECT_EQ(close(), "true Close:OK");
    EXPECT_EQ(errors_, std::vector<std::string>{"Error:epubResource constructor"});
    std::vector<std::string> files;
    for (const auto& name : testsupport::entryNames(target_))
        if (name.back() != '/') files.push_back(name);
    EXPECT_EQ(files, (std::vector<std::string>{"mimetype", "META-INF/container.xml", "OEBPS/content.opf",
                                               "OEBPS/toc.ncx"}));
    EXPECT_EQ(tempEntries(), std::vector<std::string>{});
}

TEST_F(InjectedFullDiskTest, PageLargerThanTheRoomLeftGoesIntoTheBookWhole) {
    // Close saves the page into the archive, not into the working folder, which holds only its
    // placeholder: the page needs no room there, and the book has it whole, never the placeholder.
    std::string text = "<html><head><title>Long</title></head><body>";
    while (text.size() < (1 << 20)) text += "<p>A line of the long page that does not fit.</p>\n";
    text += "</body></html>";
    const std::string page = workDir() + "/long.html";
    writeFile(page, text);
    open();
    {
        ScopedFullDisk disk(tempDir(), 512 << 10);
        EXPECT_EQ(insert(page, ""), "true InsertImage:OK");
        EXPECT_EQ(close(), "true Close:OK");
    }
    EXPECT_EQ(errors_, std::vector<std::string>{});
    std::string saved;
    for (const auto& entry : testsupport::readArchive(target_))
        if (entry.name == "OEBPS/Text/Part.xhtml") saved = entry.data;
    EXPECT_GT(saved.size(), std::size_t{1} << 20);
    EXPECT_NE(saved.find("A line of the long page that does not fit."), std::string::npos);
    EXPECT_EQ(tempEntries(), std::vector<std::string>{});
}

TEST_F(InjectedFullDiskTest, ImageThatDoesNotFitIsLeftOutWhole) {
    // A copy that breaks off must not leave a truncated picture to be zipped into the book. Two
    // of the copy's chunks fit, the third does not; then the disk has room again.
    const std::string image = workDir() + "/large.jpg";
    testsupport::writeNoiseFile(image, 3 << 20);
    open();
    {
        ScopedFullDisk disk(tempDir(), 2 << 20);
        EXPECT_EQ(insert(image, "Lost"), "false InsertImage:FAIL");
    }
    // Checked now: the next picture takes the same name and would hide what was left.
    for (const auto& entry : tempEntries())
        EXPECT_EQ(entry.find("/Images/secimage"), std::string::npos) << entry << " was left";
    EXPECT_EQ(insert(testsupport::fixture("small.jpg"), "Kept"), "true InsertImage:OK");
    EXPECT_EQ(close(), "true Close:OK");
    EXPECT_EQ(errors_, std::vector<std::string>{"Error:Can't copy file"});

    std::vector<std::string> images;
    for (const auto& entry : testsupport::readArchive(target_))
        if (entry.name.compare(0, 13, "OEBPS/Images/") == 0 && entry.name.size() > 13) {
            images.push_back(entry.name);
            EXPECT_TRUE(entry.data == readFile(testsupport::fixture("small.jpg"))) << entry.name;
        }
    EXPECT_EQ(images, std::vector<std::string>{"OEBPS/Images/secimage.jpg"});
    EXPECT_EQ(tempEntries(), std::vector<std::string>{});
}

}  // namespace
