#pragma once
// The package document: metadata, manifest and spine, in the OPF 2.0 form of an EPUB 2 book or
// the package 3.0 form of an EPUB 3 book.
#include <boost/unordered_map.hpp>
#include <boost/unordered_set.hpp>
#include <memory>
#include <string>

#include "book/epubBook.h"
#include "book/epubResource.h"
#include "package/xmlpart.h"

namespace epub {

class epubOPFmaker : public xmlpart<epubBook> {
public:
    epubOPFmaker(std::shared_ptr<epubBook> book, const std::u16string& path);
    void make() override;

    // Written after the pages are saved: the manifest declares what each page holds.
    // The title of a book whose script set none, in the package and in the table of contents.
    static constexpr const char16_t* untitled = u"UNKNOWN";

    // The text of the dc:identifier that carries id "BookID": the first custom identifier when
    // the book has one, else "urn:uuid:" + the book's identifier. The NCX names the book by it.
    static std::u16string uniqueIdentifier(const epubBook& book);

    // The manifest id of a file name, an XML name without a colon: the name cut at the first
    // character such a name cannot hold, "item" when nothing is left, "x" in front of a first
    // character a name cannot start with (a digit, "-", "."). The same for the same file name.
    static std::u16string xmlId(const std::u16string& fileName);

    // The time an EPUB 3 package says it was last changed (dcterms:modified): SOURCE_DATE_EPOCH's
    // when it is set, so that a reproducible book stays the same bytes, else now; in the form the
    // package asks for ("2024-03-01T12:00:00Z"). Raises epubRuntimeException for a malformed
    // SOURCE_DATE_EPOCH.
    static std::u16string modifiedTime();

private:
    void writeIdentifiers();
    void writeMetadataValue(const std::u16string& key, const std::u16string& value);
    // EPUB 3: the same values in the forms of package 3.0 (refines, properties).
    void writeMetadataValue3(const std::u16string& key, const std::u16string& value);
    // The accessibility properties, in the meta elements the package version carries them in.
    void writeAccessibility();
    void writeMeta(const std::u16string& name, const std::u16string& content);
    // EPUB 3: <meta property="..."> with the value as its text, refining `refines` if not empty.
    void writeProperty(const std::u16string& property, const std::u16string& value,
                       const std::u16string& refines = {}, const std::u16string& scheme = {});
    // EPUB 3: an element with an id of its own, numbered after `base`, for refines to name.
    std::u16string writeRefinable(const std::u16string& name, const std::u16string& base, const std::u16string& text);
    // The first of base1, base2, ... that no element of the package has yet, taken for one.
    std::u16string takeId(const std::u16string& base);
    void writeManifest();
    // The manifest properties of an EPUB 3 item: the cover picture, what a page holds, whether a
    // style sheet loads anything from the net.
    std::u16string propertiesOf(const epubResource& resource, bool loadsRemote) const;
    void writeSpine();
    // EPUB 3: the rendition properties of a fixed layout: for the whole book when each page of
    // its reading order is a fixed picture page (the reading systems that lay out pages of both
    // kinds in one book are few), else for each fixed page, the others reflowing.
    void writeRendition();
    void writeGuide();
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
    bool epub3_ = false;
    bool dateWritten_ = false;
    bool fixedBook_ = false;  // every page of the reading order is pre-paginated
};

}  // namespace epub
