// The OPF 2.0 package document: metadata, manifest and spine.
#include "package/epubOPFmaker.h"

#include <vector>

#include "book/epubHtmlResource.h"
#include "core/FileKinds.h"
#include "package/BookAccessibility.h"
#include "package/DublinCoreElements.h"
#include "markup/xml/XmlNameChars.h"
#include "platform/Decimal.h"
#include "platform/PathParts.h"
#include "platform/RelativeUrl.h"
#include "platform/Strings.h"

namespace epub {

namespace {

const std::u16string opfNamespace = u"http://www.idpf.org/2007/opf";
const std::u16string dcNamespace = u"http://purl.org/dc/elements/1.1/";

const boost::unordered_map<std::u16string, std::u16string>& roleCodes() {
    static const boost::unordered_map<std::u16string, std::u16string> table{
        {u"Author", u"aut"}, {u"Publisher", u"pbl"}};
    return table;
}

bool isCustomIdKey(const std::u16string& key) { return platform::asciiLower(key) == u"customid"; }

// The values of the custom identifier, or none when the book has no such key.
const std::vector<std::u16string>* customIdentifiers(const epubBook& book) {
    for (const auto& entry : book.metadata())
        if (isCustomIdKey(entry.first)) return &entry.second;
    return nullptr;
}

// Only the first custom identifier counts.
std::u16string firstOf(const std::vector<std::u16string>& values) {
    return values.empty() ? std::u16string() : values.front();
}

// The base of an id for a file name with nothing an id can start from; the ids of the manifest
// number it when several need it.
const char16_t kFallbackId[] = u"item";

// The event of a date key: its third word when it has exactly three.
std::u16string dateEvent(const std::u16string& key) {
    std::vector<std::u16string> words;
    size_t pos = 0;
    while (pos < key.size()) {
        size_t start = key.find_first_not_of(u' ', pos);
        if (start == std::u16string::npos) break;
        size_t end = key.find(u' ', start);
        if (end == std::u16string::npos) end = key.size();
        words.push_back(key.substr(start, end - start));
        pos = end;
    }
    return words.size() == 3 ? words[2] : u"publication";
}

// "isbn" -> "ISBN"; the names are ASCII.
std::u16string upperScheme(std::u16string name) {
    for (auto& c : name) c = static_cast<char16_t>(c - u'a' + u'A');
    return name;
}

}  // namespace

epubOPFmaker::epubOPFmaker(std::shared_ptr<epubBook> book, const std::u16string& path)
    : xmlpart<epubBook>(path, std::move(book)),
      usedIds_{u"ncx"} {}

std::u16string epubOPFmaker::uniqueIdentifier(const epubBook& book) {
    if (const auto* custom = customIdentifiers(book)) return firstOf(*custom);
    return u"urn:uuid:" + book.identifier();
}

std::u16string epubOPFmaker::xmlId(const std::u16string& fileName) {
    size_t kept = 0;
    while (kept < fileName.size() && isPortableNameChar(fileName[kept])) ++kept;
    std::u16string id = kept ? fileName.substr(0, kept) : kFallbackId;
    // An id is an XML name: one that would start with a digit, "-" or "." gets a letter before it.
    if (!isPortableNameStartChar(id.front())) id.insert(id.begin(), u'x');
    return id;
}

const std::u16string& epubOPFmaker::idOf(const std::u16string& fileName) {
    auto found = ids_.find(fileName);
    if (found != ids_.end()) return found->second;
    const std::u16string base = xmlId(fileName);
    std::u16string id = base;
    for (unsigned number = 2; usedIds_.count(id); ++number)
        id = base + u"-" + platform::wideDecimal(number);
    usedIds_.insert(id);
    return ids_.emplace(fileName, id).first->second;
}

void epubOPFmaker::make() {
    addMarkup(u"<?xml version=\"1.0\" encoding=\"UTF-8\"?");
    startElement(u"", u"package");
    addAttribute(u"xmlns", opfNamespace);
    addAttribute(u"unique-identifier", u"BookID");
    addAttribute(u"version", u"2.0");

    startElement(u"", u"metadata");
    addAttribute(u"xmlns:dc", dcNamespace);
    addAttribute(u"xmlns:opf", opfNamespace);
    writeIdentifiers();
    // A package must have a title; a book without one is called what its table of contents
    // calls it.
    if (!book->metadata().count(u"Title")) writeTextElement(u"dc", u"title", u"", u"", untitled);
    for (const auto& entry : book->metadata())
        for (const auto& value : entry.second) writeMetadataValue(entry.first, value);
    writeAccessibility();
    endElement();

    writeManifest();
    writeSpine();
    finish();
}

void epubOPFmaker::writeIdentifiers() {
    const auto* custom = customIdentifiers(*book);

    startElement(u"dc", u"identifier");
    if (!custom) addAttribute(u"id", u"BookID");
    addAttribute(u"opf:scheme", u"UUID");
    addText(u"urn:uuid:" + book->identifier());
    endElement();

    if (custom) {
        startElement(u"dc", u"identifier");
        addAttribute(u"opf:scheme", u"CustomID");
        addAttribute(u"id", u"BookID");
        addText(firstOf(*custom));
        endElement();
    }
}

void epubOPFmaker::writeTextElement(const std::u16string& prefix, const std::u16string& name,
                                    const std::u16string& attribute,
                                    const std::u16string& attributeValue, const std::u16string& text) {
    startElement(prefix, name);
    if (!attribute.empty()) addAttribute(attribute, attributeValue);
    addText(text);
    endElement();
}

void epubOPFmaker::writeMetadataValue(const std::u16string& key, const std::u16string& value) {
    if (key.empty() || value.empty()) return;
    const std::u16string name = platform::asciiLower(key);

    auto role = roleCodes().find(key);
    if (role != roleCodes().end() && key != u"Publisher") {
        writeTextElement(u"dc", u"creator", u"opf:role", role->second, value);
    } else if (key == u"Language") {
        // The book holds well-formed language tags only, which is what OPF asks for here.
        writeTextElement(u"dc", u"language", u"", u"", value);
    } else if (name == u"isbn" || name == u"issn" || name == u"doi") {
        writeTextElement(u"dc", u"identifier", u"opf:scheme", upperScheme(name), value);
    } else if (isCustomIdKey(key) || !BookAccessibility::propertyOfKey(key).empty()) {
        return;
    } else if (key.find(u"Date") != std::u16string::npos) {
        writeTextElement(u"dc", u"date", u"opf:event", dateEvent(key), value);
    } else if (isDublinCoreElement(name)) {
        writeTextElement(u"dc", name, u"", u"", value);
    } else {
        // The dc namespace has no other elements; OPF's own meta element keeps the entry.
        writeMeta(key, value);
    }
}

void epubOPFmaker::writeAccessibility() {
    for (const auto& entry : BookAccessibility(*book).entries()) writeMeta(entry.name, entry.value);
}

void epubOPFmaker::writeMeta(const std::u16string& name, const std::u16string& content) {
    startEmptyElement(u"meta");
    addAttribute(u"name", name);
    addAttribute(u"content", content);
    endElement();
}

void epubOPFmaker::writeManifest() {
    startElement(u"", u"manifest");
    startEmptyElement(u"item");
    addAttribute(u"id", u"ncx");
    addAttribute(u"href", u"toc.ncx");
    addAttribute(u"media-type", mediaTypeOf(u"toc.ncx"));
    endElement();

    const auto relativePaths = book->folder().relativePaths();
    for (const auto& relativePath : *relativePaths) {
        startEmptyElement(u"item");
        addAttribute(u"id", idOf(platform::fileNameOf(relativePath)));
        addAttribute(u"href", platform::relativeUrl(relativePath));
        addAttribute(u"media-type", mediaTypeOf(relativePath));
        endElement();
    }
    endElement();
}

void epubOPFmaker::writeSpine() {
    startElement(u"", u"spine");
    addAttribute(u"toc", u"ncx");
    const auto pages = book->folder().pages(true);
    for (const auto& page : *pages) {
        startEmptyElement(u"itemref");
        addAttribute(u"idref", idOf(page->fileName()));
        endElement();
    }
    endElement();
}

}  // namespace epub
