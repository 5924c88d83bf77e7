// Writing extracted images beside their names and renaming them into place together.
#include "tools/ImageOutput.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/Decimal.h"
#include "platform/FileDescriptor.h"
#include "platform/Interruption.h"
#include "platform/PathParts.h"
#include "platform/Strings.h"
#include "platform/TempPath.h"
#include "tools/CEPubExtractException.h"
#include "tools/CZipReader.h"

namespace epub {

namespace {

// Pieces in which an image travels from the archive to its file.
constexpr std::size_t kWritePiece = 256 << 10;
// Random names that are taken already are tried again this often.
constexpr int kNameAttempts = 16;
// The file an image is written to first, and the link that keeps what its name held.
constexpr char16_t kTemporaryPattern[] = u".image-%%%%%%%%.tmp";
constexpr char kKeptSuffix[] = ".old";
constexpr std::size_t kLongestHelperName = sizeof kTemporaryPattern / sizeof kTemporaryPattern[0] - 1 + sizeof kKeptSuffix - 1;

// The last component of an entry name, "\\" read as "/". Only this part reaches the output path,
// so neither ".." components nor absolute names can lead outside the output folder.
std::string fileNameOf(std::string name) {
    std::replace(name.begin(), name.end(), '\\', '/');
    return platform::fileNameOf(name);
}

std::string systemError(int error) { return std::strerror(error); }

}  // namespace

ImageOutput::ImageOutput(std::string folder) : folder_(std::move(folder)) {}

ImageOutput::~ImageOutput() {
    if (!committed_) rollBack();
}

std::string ImageOutput::uniqueName(const std::string& fileName) {
    const std::size_t dot = fileName.rfind('.');
    const bool hasExtension = dot != std::string::npos && dot > 0;
    const std::string stem = hasExtension ? fileName.substr(0, dot) : fileName;
    const std::string extension = hasExtension ? fileName.substr(dot) : std::string();
    // A name longer than the file system takes (a hostile book's) loses the end of its stem.
    const std::string plain = platform::fittedFileName(stem, extension);
    if (names_.insert(plain).second) return plain;
    for (unsigned number = 2;; ++number) {
        const std::string candidate = platform::fittedFileName(stem, "-" + platform::decimal(number) + extension);
        if (names_.insert(candidate).second) return candidate;
    }
}

void ImageOutput::Add(const CZipReader& reader, int index) {
    const std::string entryName = reader.EntryName(index);
    const std::string where = entryName + " in " + platform::toUtf8(reader.SourcePath());
    const std::string fileName = fileNameOf(entryName);
    // An empty text names no folder: joined with "/" it would put the images into the root folder.
    if (folder_.empty()) throw CEPubExtractException(where + ": no output folder given");
    // "outdir/", "outdir/." and "outdir/.." name folders, never an image file.
    if (fileName.empty() || fileName == "." || fileName == "..")
        throw CEPubExtractException(where + ": the entry has no file name");

    const auto entry = reader.OpenEntry(index);
    if (!entry->valid()) throw CEPubExtractException(where + ": the entry cannot be read");

    Image image;
    const std::string name = uniqueName(fileName);
    // Refused before its file is made: the system would refuse the path only at the rename.
    if (folder_.size() + 1 + std::max(name.size(), kLongestHelperName) >= PATH_MAX)
        throw CEPubExtractException(where + ": the path in " + folder_ + " would be longer than " +
                                    platform::decimal(PATH_MAX - 1) + " bytes");
    image.path = folder_ + "/" + name;
    struct stat status;
    if (::lstat(image.path.c_str(), &status) == 0 && S_ISDIR(status.st_mode))
        throw CEPubExtractException(where + ": " + image.path + " is a folder");

    int fd = -1;
    int error = 0;
    for (int attempt = 0; fd < 0 && attempt < kNameAttempts; ++attempt) {
        image.temporary = folder_ + "/" + platform::toUtf8(platform::randomName(kTemporaryPattern));
        fd = ::open(image.temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        error = errno;
        if (fd < 0 && error != EEXIST) break;
    }
    if (fd < 0)
        throw CEPubExtractException(where + ": can't create a file in " + folder_ + ": " + systemError(error));
    platform::FileDescriptor file(fd);
    images_.push_back(image);

    std::vector<unsigned char> piece(kWritePiece);
    for (;;) {
        // An interrupted process stops within a piece; the destructor takes the images away.
        if (platform::interrupted()) throw CEPubExtractException(where + ": interrupted");
        std::size_t got = 0;
        if (!entry->Read(piece.data(), piece.size(), got))
            throw CEPubExtractException(where + ": the entry's data is damaged");
        if (got == 0) break;
        if (!platform::writeAll(file.get(), piece.data(), got))
            throw CEPubExtractException(where + ": can't write " + image.path + ": " + systemError(errno));
    }
    if (!file.close())
        throw CEPubExtractException(where + ": can't write " + image.path + ": " + systemError(errno));
}

std::vector<std::string> ImageOutput::Commit() {
    for (Image& image : images_) {
        // What the name holds now is kept under a link of its own until all are placed. Where
        // no link can be made (nothing there, or a file system or owner that refuses) the
        // image is placed all the same.
        const std::string keep = image.temporary + kKeptSuffix;
        if (::link(image.path.c_str(), keep.c_str()) == 0) image.replaced = keep;
        if (::rename(image.temporary.c_str(), image.path.c_str()) != 0) {
            // Taken before the rollback, which clears the images and their paths.
            const std::string message = image.path + ": can't replace it: " + systemError(errno);
            rollBack();
            throw CEPubExtractException(message);
        }
        image.placed = true;
    }
    committed_ = true;
    std::vector<std::string> paths;
    for (const Image& image : images_) {
        if (!image.replaced.empty()) ::unlink(image.replaced.c_str());
        paths.push_back(image.path);
    }
    return paths;
}

void ImageOutput::rollBack() noexcept {
    // Backwards, so that an image given a name twice ends with the oldest content back.
    for (auto image = images_.rbegin(); image != images_.rend(); ++image) {
        if (image->placed) {
            if (!image->replaced.empty())
                ::rename(image->replaced.c_str(), image->path.c_str());
            else
                ::unlink(image->path.c_str());
        } else {
            ::unlink(image->temporary.c_str());
            if (!image->replaced.empty()) ::unlink(image->replaced.c_str());
        }
    }
    images_.clear();
}

}  // namespace epub
