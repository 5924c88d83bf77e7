// Implementation of the xmlpart template; included by xmlpart.h only.
#include <utility>

#include "core/TextFileWriter.h"
#include "platform/Strings.h"

namespace epub {

template <typename Book>
xmlpart<Book>::xmlpart(const std::u16string& path, std::shared_ptr<Book> book)
    : book(std::move(book)), path(path) {}

template <typename Book>
void xmlpart<Book>::addMarkup(const std::u16string& markup) {
    writer.markup(platform::toUtf8(markup));
}

template <typename Book>
void xmlpart<Book>::startElement(const std::u16string& prefix, const std::u16string& name) {
    writer.startElement(platform::toUtf8(prefix.empty() ? name : prefix + u':' + name));
}

template <typename Book>
void xmlpart<Book>::startEmptyElement(const std::u16string& name) {
    writer.startEmptyElement(platform::toUtf8(name));
}

template <typename Book>
void xmlpart<Book>::addAttribute(const std::u16string& name, const std::u16string& value) {
    writer.attribute(platform::toUtf8(name), platform::toUtf8(value));
}

// The text goes between the tags as it is: in XML the white space inside an element is part of
// its text, so no line break is added around it.
template <typename Book>
void xmlpart<Book>::addText(const std::u16string& text) {
    writer.text(platform::toUtf8(text));
}

template <typename Book>
void xmlpart<Book>::endElement() {
    writer.endElement();
}

template <typename Book>
void xmlpart<Book>::finish() {
    writer.finish();
    save();
}

template <typename Book>
void xmlpart<Book>::save() {
    writeTextFile(path, writer.output());
}

}  // namespace epub
