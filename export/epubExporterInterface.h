#pragma once
// The interface of the exporters: a whole book into one output file.

namespace epub {

class epubExporterInterface {
public:
    virtual ~epubExporterInterface() = default;
    // Writes the whole output file or raises an epub exception.
    virtual void exportBook() = 0;
};

}  // namespace epub
