#pragma once
// A small streaming XML text writer. The ">" closing a tag is written by whatever operation
// comes next, which is how empty elements get "/>" and how the documents get their line layout.
#include <deque>
#include <memory>
#include <string>
#include <utility>

namespace epub {

template <typename Book>
class xmlpart {
public:
    xmlpart(const std::u16string& path, std::shared_ptr<Book> book);
    virtual void make() = 0;
    virtual ~xmlpart() = default;

    static std::u16string escapeXml(const std::u16string& text);

protected:
    void startElement(const std::u16string& prefix, const std::u16string& name);
    void startEmptyElement(const std::u16string& name);
    void addAttribute(const std::u16string& name, const std::u16string& value);
    void addText(const std::u16string& text);
    void endElement();
    // Ends what is still open, appends the final ">" and saves.
    void finish();
    // Writes the buffer as UTF-8 with CR LF line ends; raises epubCantWriteFile with the path.
    void save();

    std::shared_ptr<Book> book;
    std::u16string path;
    std::u16string buffer;

private:
    void closePendingTag();

    bool emptyElementOpen = false;
    bool attributeWritten = false;
    bool textWritten = false;
    std::deque<std::pair<std::u16string, std::u16string>> openElements;
};

}  // namespace epub

#include "package/xmlpart.inl"
