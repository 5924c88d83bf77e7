// The book's text-file writer raises its exception with the path it could not write.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "support/Throws.h"
#include "core/TextFileWriter.h"
#include "core/epubExceptions.h"
#include "platform/Strings.h"

namespace {

class TextFileWriter : public testsupport::PrivateTempTest {};

TEST_F(TextFileWriter, WritesOrRaisesWithThePath) {
    const std::u16string good = platform::fromUtf8(workDir() + "/out.txt");
    // The line feed given comes out as carriage return and line feed, so the two characters here
    // make three bytes in the file.
    epub::writeTextFile(good, "a\n");
    EXPECT_EQ(testsupport::readFile(workDir() + "/out.txt"), "a\r\n");

    // Nothing here creates the folder "missing", so the file cannot be opened for writing, and the
    // exception's text must hold this path.
    const std::u16string bad = platform::fromUtf8(workDir() + "/missing/out.txt");
    EXPECT_TRUE(testsupport::throwsWith<epub::epubCantWriteFile>([&] { epub::writeTextFile(bad, "x\n"); },
                                                                  platform::toUtf8(bad)));
}

}  // namespace
