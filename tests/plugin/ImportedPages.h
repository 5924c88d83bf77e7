#pragma once
// Books made as an export job makes them, without a script: pages through the import factory,
// then the exporter; and what the saved pages hold, read from their text.
#include <memory>
#include <string>
#include <vector>

#include "book/epubBook.h"
#include "export/epubExporter.h"
#include "import/epubResourceImportFactory.h"
#include "platform/Strings.h"

namespace plugintest {

inline void importFile(const std::shared_ptr<epub::epubBook>& book, const std::string& path,
                       const std::string& title = "") {
    epubImport::epubResourceImportFactory factory;
    factory.createImporter(platform::fromUtf8(path))->importInto(book, platform::fromUtf8(title));
}

inline void exportBook(const std::shared_ptr<epub::epubBook>& book, const std::string& target) {
    epub::epubExporter(platform::fromUtf8(target), book).exportBook();
}

// The start tags of `element` in a saved page, in page order, each from its name to its ">".
inline std::vector<std::string> startTags(const std::string& page, const std::string& element) {
    std::vector<std::string> tags;
    const std::string open = "<" + element;
    for (std::size_t at = page.find(open); at != std::string::npos; at = page.find(open, at + 1)) {
        const char next = at + open.size() < page.size() ? page[at + open.size()] : '\0';
        if (next != ' ' && next != '>' && next != '/' && next != '\n') continue;
        tags.push_back(page.substr(at, page.find('>', at) + 1 - at));
    }
    return tags;
}

// The value of `attribute` in each start tag of `element` of a saved page, in page order; "-"
// for a tag without it. The values are as the page writes them, references unresolved.
inline std::vector<std::string> attributeValues(const std::string& page, const std::string& element,
                                                const std::string& attribute) {
    std::vector<std::string> values;
    const std::string name = " " + attribute + "=\"";
    for (const std::string& tag : startTags(page, element)) {
        const std::size_t at = tag.find(name);
        values.push_back(at == std::string::npos ? "-"
                                                 : tag.substr(at + name.size(), tag.find('"', at + name.size()) - at - name.size()));
    }
    return values;
}

// The text of the first `element` of a saved page: its tags dropped, the references the
// serializer writes resolved; empty when the page has none.
inline std::string textOf(const std::string& page, const std::string& element) {
    const std::vector<std::string> tags = startTags(page, element);
    if (tags.empty() || tags.front().back() != '>' || tags.front().end()[-2] == '/') return {};
    const std::size_t start = page.find(tags.front()) + tags.front().size();
    const std::size_t end = page.find("</" + element + ">", start);
    std::string text;
    bool inTag = false;
    for (std::size_t i = start; i < end && i < page.size(); ++i) {
        if (page[i] == '<') inTag = true;
        else if (page[i] == '>') inTag = false;
        else if (!inTag) text += page[i];
    }
    const std::pair<std::string, std::string> references[] = {
        {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}};
    for (const auto& [reference, character] : references)
        for (std::size_t at = text.find(reference); at != std::string::npos; at = text.find(reference, at + 1))
            text.replace(at, reference.size(), character);
    return text;
}

}  // namespace plugintest
