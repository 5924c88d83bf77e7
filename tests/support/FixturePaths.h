#pragma once
// Where the tests find the files of the source tree: the shared fixtures and the rest.
#include <string>

namespace testsupport {

// A file of the source tree, by its path relative to the top.
inline std::string sourcePath(const std::string& relative) { return std::string(EPUB_SOURCE_DIR) + "/" + relative; }

// One of the shared fixture files of tests/fixtures ("small.jpg", "small.png", "tiny.jpg").
inline std::string fixture(const std::string& name) { return sourcePath("tests/fixtures/" + name); }

// A program or library of the build folder.
inline std::string buildPath(const std::string& relative) { return std::string(EPUB_BUILD_DIR) + "/" + relative; }

}  // namespace testsupport
