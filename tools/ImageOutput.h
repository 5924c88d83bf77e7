#pragma once
// The images of one extraction, written into the output folder as a whole or not at all: each
// goes to a new file of its own first, and only when all are written are they renamed over their
// names, so that a link or FIFO of such a name is replaced, never written through.
#include <set>
#include <string>
#include <vector>

class CZipReader;

namespace epub {

class ImageOutput {
public:
    explicit ImageOutput(std::string folder);
    // Without Commit, removes every file the output made and puts back what they replaced.
    ~ImageOutput();
    ImageOutput(const ImageOutput&) = delete;
    ImageOutput& operator=(const ImageOutput&) = delete;

    // Writes entry `index` into a new file of the folder, to be named after the entry's file name
    // (made unique within this output: "fig.png", "fig-2.png", ...). Raises CEPubExtractException
    // naming the entry and the book.
    void Add(const CZipReader& reader, int index);
    // Gives every image its name; returns the paths (folder + "/" + name) in the order added.
    // Raises CEPubExtractException, with the folder as it was found.
    std::vector<std::string> Commit();

private:
    struct Image {
        std::string temporary;  // the new file holding the data
        std::string path;       // where it goes
        std::string replaced;   // a link to what was at `path` before, while it may come back
        bool placed = false;
    };
    std::string uniqueName(const std::string& fileName);
    void rollBack() noexcept;

    std::string folder_;
    std::vector<Image> images_;
    std::set<std::string> names_;
    bool committed_ = false;
};

}  // namespace epub
