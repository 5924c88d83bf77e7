/*
 * Cuts a fuzz input into its parts, handles the files a target writes, and aborts when a check
 * fails. The cleaning and leftover checks go through scratchFolder(), so whichever call comes
 * first creates the folder and fixes its name for the whole process.
 */
#include "FuzzSupport.h"

#include <boost/filesystem.hpp>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

namespace fs = boost::filesystem;

namespace fuzzsupport {

namespace {

// An unset or empty TMPDIR means /tmp. The variable is read again on each call, so it must not
// change once the scratch folder exists.
fs::path tempDirectory() {
    const char* tmpdir = std::getenv("TMPDIR");
    return fs::path(tmpdir && *tmpdir ? tmpdir : "/tmp");
}

void removeScratchFolder() {
    boost::system::error_code ignored;
    // The error_code overload keeps a filesystem error from throwing out of an exit handler.
    fs::remove_all(scratchFolder(), ignored);
}

}  // namespace

Split splitInput(const std::uint8_t* data, std::size_t size) {
    const std::string whole(reinterpret_cast<const char*>(data), size);
    Split parts;
    const std::size_t at = whole.find(kSeparator);
    if (at == std::string::npos) {
        parts.first = whole;
        return parts;
    }
    parts.first = whole.substr(0, at);
    // With "a", the separator and "b", the 16-byte separator starts at 1 and the second part at
    // 17. A later separator stays in the second part.
    parts.second = whole.substr(at + std::strlen(kSeparator));
    parts.split = true;
    return parts;
}

const std::string& scratchFolder() {
    static const std::string folder = [] {
        const fs::path path = tempDirectory() / fs::unique_path("fuzz-scratch-%%%%-%%%%");
        fs::create_directories(path);
        return path.string();
    }();
    // Registered after the folder's name exists, so the removal runs before the name is destroyed.
    static const bool removedAtExit = std::atexit(removeScratchFolder) == 0;
    (void)removedAtExit;
    return folder;
}

void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A failed open or write leaves the stream in a failed state, so this one test after the flush
    // covers both.
    if (!out.flush()) fail("cannot write " + path);
}

std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void emptyScratchFolder() {
    boost::system::error_code error;
    for (fs::directory_iterator it(scratchFolder(), error), end; !error && it != end; it.increment(error))
        fs::remove_all(it->path(), error);
}

void requireNothingLeftInTemp(const char* what) {
    const fs::path scratch(scratchFolder());
    boost::system::error_code error;
    // Any other entry counts as left behind, so no other program may write to this directory
    // during a run.
    for (fs::directory_iterator it(tempDirectory(), error), end; !error && it != end; it.increment(error))
        if (it->path().filename() != scratch.filename())
            fail(std::string(what) + " left " + it->path().string() + " in the temporary directory");
}

void fail(const std::string& message) {
    std::fprintf(stderr, "fuzz target: %s\n", message.c_str());
    std::fflush(stderr);
    // Exit handlers do not run on abort, so the scratch folder stays on disk.
    std::abort();
}

}  // namespace fuzzsupport
