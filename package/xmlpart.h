#pragma once
// The base of the package-document writers: one document of the book, written with the package
// style of the XML writer and saved in one piece.
#include <memory>
#include <string>
#include <utility>

#include "markup/xml/XmlWriter.h"

namespace epub {

template <typename Book>
class xmlpart {
public:
    xmlpart(const std::u16string& path, std::shared_ptr<Book> book);
    virtual void make() = 0;
    virtual ~xmlpart() = default;

protected:
    // The prologue: the XML declaration and the document type, as they stand.
    void addMarkup(const std::u16string& markup);
    void startElement(const std::u16string& prefix, const std::u16string& name);
    void startEmptyElement(const std::u16string& name);
    void addAttribute(const std::u16string& name, const std::u16string& value);
    void addText(const std::u16string& text);
    void endElement();
    // Ends what is still open, appends the final ">" and saves.
    void finish();
    // Writes the document as UTF-8; raises epubCantWriteFile with the path.
    void save();

    std::shared_ptr<Book> book;
    std::u16string path;
    XmlWriter writer{XmlWriter::Style::Package};
};

}  // namespace epub

#include "package/xmlpart.inl"
