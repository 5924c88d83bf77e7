// The package document: metadata, manifest and spine, in the OPF 2.0 form of an EPUB 2 book or
// the package 3.0 form of an EPUB 3 book.
#include "package/epubOPFmaker.h"

#include <algorithm>
#include <ctime>
#include <system_error>
#include <vector>

#include "book/epubFileResource.h"
#include "book/epubHtmlResource.h"
#include "core/epubExceptions.h"
#include "package/epubNavMaker.h"
#include "core/FileKinds.h"
#include "package/BookAccessibility.h"
#include "package/DublinCoreElements.h"
#include "markup/xml/XmlNameChars.h"
#include "platform/Decimal.h"
#include "platform/PathParts.h"
#include "platform/RelativeUrl.h"
#include "platform/SourceDateEpoch.h"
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

// EPUB 3: the dcterms property of a date's event, for the dates after the one dc:date holds.
std::u16string dateProperty(const std::u16string& event) {
    static const std::pair<std::u16string, std::u16string> table[] = {
        {u"creation", u"dcterms:created"},     {u"issue", u"dcterms:issued"},
        {u"submission", u"dcterms:dateSubmitted"}, {u"acceptance", u"dcterms:dateAccepted"},
        {u"copyright", u"dcterms:dateCopyrighted"}, {u"availability", u"dcterms:available"}};
    const std::u16string lower = platform::asciiLower(event);
    for (const auto& [name, property] : table)
        if (lower == name) return property;
    return u"dcterms:date";
}

// EPUB 3: "urn:isbn:..." for an ISBN as given, unless it is given as that URN already.
std::u16string urnOf(const std::u16string& scheme, const std::u16string& value) {
    const std::u16string prefix = u"urn:" + scheme + u":";
    return platform::asciiLower(value.substr(0, prefix.size())) == prefix ? value : prefix + value;
}

// The identifier type of a DOI in the code list the package refers to (ONIX list 5).
const char16_t kDoiIdentifierType[] = u"06";

// The form the package gives a time: UTC, to the second, in the years it can write.
std::u16string packageTime(std::time_t seconds) {
    constexpr int lastYear = 9999;
    std::tm utc{};
    char text[32];
    if (!gmtime_r(&seconds, &utc) || utc.tm_year + 1900 > lastYear) return u"9999-12-31T23:59:59Z";
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return platform::fromUtf8(text);
}

}  // namespace

std::u16string epubOPFmaker::modifiedTime() {
    try {
        const auto seconds = platform::sourceDateEpoch();
        return packageTime(seconds ? *seconds : std::time(nullptr));
    } catch (const std::system_error& e) {
        throw epubRuntimeException(platform::fromUtf8(e.what()));
    }
}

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
    epub3_ = book->version() == EpubVersion::Epub3;
    // The navigation document's id is taken before any file's.
    if (epub3_) usedIds_.insert(epubNavMaker::kManifestId);
    addMarkup(u"<?xml version=\"1.0\" encoding=\"UTF-8\"?");
    startElement(u"", u"package");
    addAttribute(u"xmlns", opfNamespace);
    addAttribute(u"unique-identifier", u"BookID");
    addAttribute(u"version", epub3_ ? u"3.0" : u"2.0");
    // The language of the package's own text (its titles, descriptions).
    const std::u16string language = book->firstLanguage();
    if (epub3_ && !language.empty()) addAttribute(u"xml:lang", language);

    startElement(u"", u"metadata");
    addAttribute(u"xmlns:dc", dcNamespace);
    if (!epub3_) addAttribute(u"xmlns:opf", opfNamespace);
    writeIdentifiers();
    // A package must have a title; a book without one is called what its table of contents
    // calls it.
    if (!book->metadataValues(u"Title")) writeTextElement(u"dc", u"title", u"", u"", untitled);
    for (const auto& entry : book->metadata())
        for (const auto& value : entry.second)
            epub3_ ? writeMetadataValue3(entry.first, value) : writeMetadataValue(entry.first, value);
    writeAccessibility();
    // Reading systems of both versions find the cover picture by this entry.
    if (const epubCover* cover = book->cover())
        if (cover->image()) writeMeta(u"cover", idOf(cover->image()->fileName()));
    if (epub3_) writeProperty(u"dcterms:modified", modifiedTime());
    if (epub3_) writeRendition();
    endElement();

    writeManifest();
    writeSpine();
    // EPUB 3 has landmarks in the navigation document instead.
    if (!epub3_) writeGuide();
    finish();
}

void epubOPFmaker::writeIdentifiers() {
    const auto* custom = customIdentifiers(*book);
    if (epub3_) {
        // Package 3.0 has no scheme attribute: the URN says what the identifier is.
        startElement(u"dc", u"identifier");
        if (!custom) addAttribute(u"id", u"BookID");
        addText(u"urn:uuid:" + book->identifier());
        endElement();
        if (custom) {
            startElement(u"dc", u"identifier");
            addAttribute(u"id", u"BookID");
            addText(firstOf(*custom));
            endElement();
        }
        return;
    }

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

void epubOPFmaker::writeMetadataValue3(const std::u16string& key, const std::u16string& value) {
    if (key.empty() || value.empty()) return;
    const std::u16string name = platform::asciiLower(key);

    auto role = roleCodes().find(key);
    if (role != roleCodes().end() && key != u"Publisher") {
        const std::u16string id = writeRefinable(u"creator", u"creator", value);
        writeProperty(u"role", role->second, id, u"marc:relators");
    } else if (key == u"Language") {
        writeTextElement(u"dc", u"language", u"", u"", value);
    } else if (name == u"isbn" || name == u"issn") {
        writeTextElement(u"dc", u"identifier", u"", u"", urnOf(name, value));
    } else if (name == u"doi") {
        const std::u16string id = writeRefinable(u"identifier", u"doi", value);
        writeProperty(u"identifier-type", kDoiIdentifierType, id, u"onix:codelist5");
    } else if (isCustomIdKey(key) || !BookAccessibility::propertyOfKey(key).empty()) {
        return;
    } else if (key.find(u"Date") != std::u16string::npos) {
        // One dc:date, the date of publication; the other dates by what they are.
        const std::u16string event = dateEvent(key);
        if (event == u"publication" && !dateWritten_) {
            dateWritten_ = true;
            writeTextElement(u"dc", u"date", u"", u"", value);
        } else {
            writeProperty(dateProperty(event), value);
        }
    } else if (isDublinCoreElement(name)) {
        writeTextElement(u"dc", name, u"", u"", value);
    } else {
        // The meta element of OPF 2.0, which package 3.0 keeps for what it has no property for.
        writeMeta(key, value);
    }
}

std::u16string epubOPFmaker::takeId(const std::u16string& base) {
    std::u16string id;
    for (unsigned number = 1; id.empty() || usedIds_.count(id); ++number) id = base + platform::wideDecimal(number);
    usedIds_.insert(id);
    return id;
}

std::u16string epubOPFmaker::writeRefinable(const std::u16string& name, const std::u16string& base,
                                            const std::u16string& text) {
    const std::u16string id = takeId(base);
    startElement(u"dc", name);
    addAttribute(u"id", id);
    addText(text);
    endElement();
    return id;
}

void epubOPFmaker::writeProperty(const std::u16string& property, const std::u16string& value,
                                 const std::u16string& refines, const std::u16string& scheme) {
    startElement(u"", u"meta");
    if (!refines.empty()) addAttribute(u"refines", u"#" + refines);
    addAttribute(u"property", property);
    if (!scheme.empty()) addAttribute(u"scheme", scheme);
    addText(value);
    endElement();
}

void epubOPFmaker::writeAccessibility() {
    for (const auto& entry : BookAccessibility(*book).entries())
        epub3_ ? writeProperty(entry.name, entry.value) : writeMeta(entry.name, entry.value);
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

    if (epub3_) {
        startEmptyElement(u"item");
        addAttribute(u"id", epubNavMaker::kManifestId);
        addAttribute(u"href", epubNavMaker::kFileName);
        addAttribute(u"media-type", mediaTypeOf(epubNavMaker::kFileName));
        addAttribute(u"properties", u"nav");
        endElement();
    }

    // In the order of their paths: every "Images/..." before every "Text/...".
    auto resources = book->folder().allResources();
    std::vector<std::pair<std::u16string, const epubResource*>> items;
    items.reserve(resources->size());
    for (const auto& resource : *resources) items.emplace_back(resource->relativePath(), resource.get());
    std::sort(items.begin(), items.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    // What the style sheets load from the net (an EPUB 3 book's fonts), as the import left it
    // to them, listed once each after the book's own files, as a reading system must know every
    // resource of the book.
    std::vector<const RemoteReference*> remote;
    for (const auto& [relativePath, resource] : items) {
        bool loadsRemote = false;
        const auto* file = dynamic_cast<const epubFileResource*>(resource);
        if (epub3_ && file) {
            for (const RemoteReference& reference : file->remoteReferences()) {
                loadsRemote = true;
                const auto same = [&reference](const RemoteReference* listed) { return listed->url == reference.url; };
                if (std::none_of(remote.begin(), remote.end(), same)) remote.push_back(&reference);
            }
        }
        startEmptyElement(u"item");
        addAttribute(u"id", idOf(platform::fileNameOf(relativePath)));
        addAttribute(u"href", platform::relativeUrl(relativePath));
        addAttribute(u"media-type", mediaTypeOf(relativePath));
        if (epub3_) {
            const std::u16string properties = propertiesOf(*resource, loadsRemote);
            if (!properties.empty()) addAttribute(u"properties", properties);
        }
        endElement();
    }
    for (const RemoteReference* reference : remote) {
        const std::u16string id = takeId(u"remote-");
        startEmptyElement(u"item");
        addAttribute(u"id", id);
        addAttribute(u"href", platform::fromUtf8(reference->url));
        addAttribute(u"media-type", reference->mediaType);
        endElement();
    }
    endElement();
}

std::u16string epubOPFmaker::propertiesOf(const epubResource& resource, bool loadsRemote) const {
    std::vector<std::u16string> properties;
    const epubCover* cover = book->cover();
    if (cover && cover->image().get() == &resource) properties.push_back(u"cover-image");
    if (const auto* page = dynamic_cast<const epubHtmlResource*>(&resource)) {
        const PageFeatures& features = page->features();
        if (features.mathml) properties.push_back(u"mathml");
        if (features.remoteResources) properties.push_back(u"remote-resources");
        if (features.svg) properties.push_back(u"svg");
    } else if (loadsRemote) {
        properties.push_back(u"remote-resources");
    }
    std::u16string text;
    for (const auto& property : properties) text += (text.empty() ? u"" : u" ") + property;
    return text;
}

void epubOPFmaker::writeSpine() {
    startElement(u"", u"spine");
    addAttribute(u"toc", u"ncx");
    const auto pages = book->folder().pages(true);
    for (const auto& page : *pages) {
        startEmptyElement(u"itemref");
        addAttribute(u"idref", idOf(page->fileName()));
        if (!fixedBook_ && page->prePaginated()) addAttribute(u"properties", u"rendition:layout-pre-paginated rendition:spread-none");
        endElement();
    }
    // The landmarks lead to the table of contents, which only an item of the spine may be; out of
    // the reading order, as no page of the book.
    if (epub3_) {
        startEmptyElement(u"itemref");
        addAttribute(u"idref", epubNavMaker::kManifestId);
        addAttribute(u"linear", u"no");
        // The navigation document is text, in a book of fixed pages too.
        if (fixedBook_) addAttribute(u"properties", u"rendition:layout-reflowable");
        endElement();
    }
    endElement();
}

void epubOPFmaker::writeRendition() {
    const auto pages = book->folder().pages(true);
    fixedBook_ = !pages->empty();
    for (const auto& page : *pages) fixedBook_ = fixedBook_ && page->prePaginated();
    if (!fixedBook_) return;
    writeProperty(u"rendition:layout", u"pre-paginated");
    // One picture a screen, as a photo book shows them, rather than two side by side.
    writeProperty(u"rendition:spread", u"none");
}

void epubOPFmaker::writeGuide() {
    const epubCover* cover = book->cover();
    if (!cover || !cover->page()) return;
    startElement(u"", u"guide");
    startEmptyElement(u"reference");
    addAttribute(u"type", u"cover");
    addAttribute(u"title", u"Cover");
    addAttribute(u"href", platform::relativeUrl(cover->page()->relativePath()));
    endElement();
    endElement();
}

}  // namespace epub
