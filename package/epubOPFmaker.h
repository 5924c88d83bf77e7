#pragma once
// The OPF 2.0 package document: metadata, manifest and spine.
#include <boost/unordered_map.hpp>
#include <boost/unordered_set.hpp>
#include <memory>
#include <string>

#include "book/epubBook.h"
#include "package/xmlpart.h"

namespace epub {

class epubOPFmaker : public xmlpart<epubBook> {
public:
    epubOPFmaker(std::shared_ptr<epubBook> book, const std::u16string& path);
    void make() override;

    // The title of a book whose script set none, in the package and in the table of contents.
    static constexpr const char16_t* untitled = u"UNKNOWN";

    // The text of the dc:identifier that carries id "BookID": the first custom identifier when
    // the book has one, else "urn:uuid:" + the book's identifier. The NCX names the book by it.
    static std::u16string uniqueIdentifier(const epubBook& book);

    // The manifest id of a file name, an XML name without a colon: the name cut at the first
    // character such a name cannot hold, "item" when nothing is left, "x" in front of a first
    // character a name cannot start with (a digit, "-", "."). The same for the same file name.
    static std::u16string xmlId(const std::u16string& fileName);

private:
    void writeIdentifiers();
    void writeMetadataValue(const std::u16string& key, const std::u16string& value);
    // The accessibility properties, in the meta elements EPUB 2 packages carry them in.
    void writeAccessibility();
    void writeMeta(const std::u16string& name, const std::u16string& content);
    void writeManifest();
    void writeSpine();
    void writeTextElement(const std::u16string& prefix, const std::u16string& name,
                          const std::u16string& attribute, const std::u16string& attributeValue,
                          const std::u16string& text);
    // The same id for the same file name within one document, so every idref finds its item
    // even when the id is a generated one. Names cut to the same id ("a b.html", "a c.html",
    // "ncx notes.html") get a number after it: a shared id would hide one file from the spine,
    // or put a page in the place of the NCX.
    const std::u16string& idOf(const std::u16string& fileName);

    boost::unordered_map<std::u16string, std::u16string> ids_;
    boost::unordered_set<std::u16string> usedIds_;
};

}  // namespace epub
