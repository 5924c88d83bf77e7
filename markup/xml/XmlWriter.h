#pragma once
// Writing XML text: the one place for escaping, attribute quoting, namespace declarations and
// the layout of tags, for the pages and for the package documents alike.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace epub {

class XmlWriter {
public:
    enum class Style {
        // Pages, as XML serializers write them: tags and text as the content runs; "&", "<" and
        // ">" escaped in text, "&", "<" and the quote in values; CR (and tab and line feed in a
        // value) as character references, which a parser would otherwise turn into other white space.
        Page,
        // The package documents: every tag at the start of a line of its own, the ">" of a tag
        // written by whatever comes next (so that an empty element with attributes ends in "/>"
        // when the next one starts); "<", ">", "&" and the quote escaped everywhere; the
        // characters XML cannot hold left out.
        Package,
    };
    // What an element that holds nothing is written as, when it ends.
    enum class EmptyForm {
        SelfClosed,        // "<br/>"
        SpacedSelfClosed,  // "<br />", as HTML readers expect of void elements
        EndTag,            // "<div></div>"
    };

    // What becomes of an "&" in text and values: escaped, or kept where it begins a character or
    // entity reference ("&#233;", "&eacute;"), for text as HTML holds it.
    enum class References {
        Escaped,
        Kept,
    };

    explicit XmlWriter(Style style);

    // Markup written as it stands: the XML declaration, the document type, comments.
    void markup(std::string_view text);
    // Starts an element (its qualified name) that may hold children and text.
    void startElement(std::string_view name);
    // Package style: starts an element that holds nothing; it ends with endElement or with the
    // start of the next element.
    void startEmptyElement(std::string_view name);
    // An attribute of the element just started; the value is escaped and quoted.
    void attribute(std::string_view name, std::string_view value, References references = References::Escaped);
    // Declares a namespace on the element just started ("xmlns" for the empty prefix), unless the
    // element or one around it has that prefix bound to that namespace already. Whether it wrote one.
    bool declareNamespace(std::string_view prefix, std::string_view uri);
    // Takes note that the element just started declares this binding among its own attributes.
    void noteNamespace(std::string_view prefix, std::string_view uri);
    // Whether the prefix ("" for the default namespace) is bound to the namespace here.
    bool namespaceBound(std::string_view prefix, std::string_view uri) const;
    // The namespace the prefix is bound to here; empty when it is bound to none.
    std::string_view boundNamespace(std::string_view prefix) const;
    void text(std::string_view text, References references = References::Escaped);
    // The content of a raw-text element (a style sheet, a script), written as it stands.
    void rawText(std::string_view text);
    // Text in a CDATA section, each "]]>" in it split across two sections.
    void cdata(std::string_view text);
    void endElement(EmptyForm empty = EmptyForm::SelfClosed);
    // Package style: ends every element still open and the last tag.
    void finish();

    const std::string& output() const { return out_; }
    std::string release() { return std::move(out_); }

    // Text and attribute values escaped as the style has them.
    static void appendEscaped(std::string& out, std::string_view text, Style style, bool attribute,
                              References references = References::Escaped);
    // The text as a CDATA section, each "]]>" in it split across two sections, for markup that is
    // put together outside a writer.
    static void appendCdata(std::string& out, std::string_view text);

private:
    struct Open {
        std::string name;
        std::size_t namespaces;  // the size of bindings_ at its start
    };

    void closeStartTag();
    void closePendingTag();  // package style

    Style style_;
    std::string out_;
    std::vector<Open> open_;
    std::vector<std::pair<std::string, std::string>> bindings_;  // prefix, namespace; innermost last
    bool startTagOpen_ = false;    // page style: the ">" of the last start tag is still to come
    bool emptyElementOpen_ = false;  // package style: see xmlpart's lazy close
    bool attributeWritten_ = false;
    bool textWritten_ = false;
};

}  // namespace epub
