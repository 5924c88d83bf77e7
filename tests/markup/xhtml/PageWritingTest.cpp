// Pages written by the XML writer come out byte for byte as Xerces-C's serializer, which wrote
// them before, wrote them: real pages before and after the validity pass, and documents whose
// namespaces the writer has to declare itself.
#include <gtest/gtest.h>

#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/MemBufFormatTarget.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLUni.hpp>

#include <boost/filesystem.hpp>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "markup/xhtml/XhtmlParsing.h"
#include "markup/xhtml/XhtmlValidity.h"
#include "markup/xml/XhtmlSerializing.h"
#include "markup/xml/XmlReleased.h"
#include "support/FixturePaths.h"
#include "support/TestSupport.h"

using namespace xercesc;

namespace {

// Writes one DOM tree twice and compares the texts: epub::serializeDocument gives the one under
// test, serializerText the expected one, made on the spot by Xerces-C, so no expected output is
// stored. One test takes pages found on disk, compares each, lets makeValidXhtml change the same
// tree and compares again. The other parses a small fixed page for each case, has a builder append
// nodes to its body and compares once.
const char16_t kXhtml[] = u"http://www.w3.org/1999/xhtml";
const char16_t kXmlns[] = u"http://www.w3.org/2000/xmlns/";

// A line feed after the `length` characters at `pos`, unless one is there.
void breakLineAfter(std::string& text, std::size_t pos, std::size_t length) {
    // Callers pass the result of find unchecked. Without this return, npos + 2 would wrap round to
    // 1 and the line feed would land among the first characters.
    if (pos == std::string::npos) return;
    pos += length;
    // A match that ends the text leaves pos at text.size(), which compare and insert both accept;
    // the empty rest differs from a line feed, so one is appended.
    if (text.compare(pos, 1, "\n") != 0) text.insert(pos, "\n");
}

// What the pages were written with before: Xerces-C's serializer, its declaration, document
// type and root each given a line of their own.
std::string serializerText(const DOMDocument& document) {
    DOMImplementation* implementation = DOMImplementationRegistry::getDOMImplementation(u"LS");
    const epub::XmlReleased<DOMLSSerializer> serializer(implementation->createLSSerializer());
    const epub::XmlReleased<DOMLSOutput> output(implementation->createLSOutput());
    // Keeps attributes that came from a DTD's defaults in the output.
    serializer->getDomConfig()->setParameter(XMLUni::fgDOMWRTDiscardDefaultContent, false);
    serializer->getDomConfig()->setParameter(XMLUni::fgDOMWRTBOM, true);
    output->setEncoding(u"UTF-8");
    MemBufFormatTarget target;
    output->setByteStream(&target);
    serializer->write(&document, output.get());
    const char* bytes = reinterpret_cast<const char*>(target.getRawBuffer());
    // Ends the text at the first zero byte, or at getLen() when there is none.
    std::string text(bytes, strnlen(bytes, target.getLen()));
    breakLineAfter(text, text.find("?>"), 2);
    // Asks the tree first, since a comment or CDATA section may contain "<!DOCTYPE" on a page that
    // has no document type.
    if (document.getDoctype()) {
        const std::size_t doctype = text.find("<!DOCTYPE");
        breakLineAfter(text, doctype == std::string::npos ? doctype : text.find('>', doctype), 1);
    }
    if (!text.empty() && text.back() != '\n') text += '\n';
    return text;
}

std::vector<std::string> pageFiles() {
    std::vector<std::string> files;
    for (const std::string& folder : {testsupport::fixture("pages"), testsupport::sourcePath("examples"),
                                      std::string("/usr/share/doc/debian-handbook/html/en-US")}) {
        // A folder that does not exist is passed over; the recursive iterator would throw on it.
        if (!boost::filesystem::is_directory(folder)) continue;
        for (const auto& entry : boost::filesystem::recursive_directory_iterator(folder))
            if (entry.path().extension() == ".html") files.push_back(entry.path().string());
    }
    return files;
}

TEST(PageWriting, RealPagesAreWrittenAsTheSerializerWroteThem) {
    std::size_t compared = 0;
    for (const std::string& file : pageFiles()) {
        SCOPED_TRACE(file);
        const epub::DocumentPtr document = epub::parseXhtml(testsupport::readFile(file));
        ASSERT_TRUE(document);
        EXPECT_EQ(epub::serializeDocument(*document), serializerText(*document));
        epub::makeValidXhtml(*document);
        EXPECT_EQ(epub::serializeDocument(*document), serializerText(*document));
        ++compared;
    }
    // With the folders absent the loop would pass without comparing anything, so a minimum number
    // of pages is required.
    EXPECT_GE(compared, 6u);
}

// Elements and attributes in namespaces nobody declared, redundant and conflicting declarations,
// elements in no namespace inside the XHTML one, and the node kinds a page can hold.
TEST(PageWriting, NamespacesAreDeclaredAsTheSerializerDeclaredThem) {
    using Build = std::function<void(DOMDocument&, DOMElement& body)>;
    // createElementNS records the namespace in the node alone and adds no xmlns attribute, which
    // leaves the declaring to the writer.
    const auto element = [](DOMDocument& d, const char16_t* uri, const char16_t* name) { return d.createElementNS(uri, name); };
    const std::vector<std::pair<const char*, Build>> cases = {
        {"no namespace, with an empty xmlns of its own", [&](DOMDocument& d, DOMElement& body) {
             DOMElement* meta = element(d, nullptr, u"meta");
             meta->setAttribute(u"content", u"c");
             // The element already carries the declaration it needs inside the XHTML body; adding
             // another unasked would repeat the attribute.
             meta->setAttributeNS(kXmlns, u"xmlns", u"");
             body.appendChild(meta);
         }},
        {"XHTML inside no namespace", [&](DOMDocument& d, DOMElement& body) {
             DOMElement* outer = element(d, nullptr, u"outer");
             outer->appendChild(element(d, nullptr, u"inner"));
             // The inner element shares its parent's lack of a namespace, while this one has to
             // bring the XHTML default back.
             outer->appendChild(element(d, kXhtml, u"back"));
             body.appendChild(outer);
             // createElement makes a node with neither namespace nor local name, unlike
             // createElementNS with a null URI.
             body.appendChild(d.createElement(u"level1"));
         }},
        {"undeclared prefixes", [&](DOMDocument& d, DOMElement& body) {
             DOMElement* q = element(d, u"urn:x", u"q:thing");
             q->setAttribute(u"a", u"1");
             q->setAttributeNS(u"urn:y", u"r:att", u"v");
             // A default namespace does not apply to attributes, so this one needs a prefix
             // although its name has none.
             q->setAttributeNS(u"urn:y", u"unprefixed", u"v");
             q->setAttributeNS(u"http://www.w3.org/XML/1998/namespace", u"xml:lang", u"en");
             // Binds q to another URI than the urn:x of the element that uses it. The xml prefix
             // above is bound by definition.
             q->setAttributeNS(kXmlns, u"xmlns:q", u"urn:other");
             body.appendChild(q);
         }},
        {"own declarations", [&](DOMDocument& d, DOMElement& body) {
             DOMElement* p = element(d, kXhtml, u"p");
             p->setAttributeNS(kXmlns, u"xmlns", kXhtml);
             p->setAttributeNS(kXmlns, u"xmlns:z", u"urn:z");
             DOMElement* z = element(d, u"urn:z", u"z:b");
             // Repeats what the parent has just declared, whereas w below is declared and not
             // used.
             z->setAttributeNS(kXmlns, u"xmlns:z", u"urn:z");
             z->setAttributeNS(kXmlns, u"xmlns:w", u"urn:w");
             p->appendChild(z);
             body.appendChild(p);
         }},
        {"a prefixed attribute ahead of its own declaration", [&](DOMDocument& d, DOMElement& body) {
             DOMElement* use = element(d, u"http://www.w3.org/2000/svg", u"use");
             // Walking the attributes in order meets the prefix before its declaration, so a
             // writer that does not look ahead would declare xlink twice.
             use->setAttributeNS(u"http://www.w3.org/1999/xlink", u"xlink:href", u"#c");
             use->setAttributeNS(kXmlns, u"xmlns:xlink", u"http://www.w3.org/1999/xlink");
             body.appendChild(use);
         }},
        {"node kinds", [&](DOMDocument& d, DOMElement& body) {
             body.appendChild(d.createComment(u" c "));
             body.appendChild(d.createProcessingInstruction(u"pi", u"data"));
             body.appendChild(d.createProcessingInstruction(u"empty", u""));
             body.appendChild(d.createCDATASection(u"a<b"));
             // A raw carriage return would be read back as a line feed. The last character is two
             // UTF-16 units but a single four-byte UTF-8 sequence.
             body.appendChild(d.createTextNode(u"q\"'\r\t<>&\u00E9\U0001F600"));
             DOMElement* empty = element(d, kXhtml, u"span");
             // The span has a child but no content, which separates a test for children from a
             // test for text when choosing the form of the tag.
             empty->appendChild(d.createTextNode(u""));
             body.appendChild(empty);
             DOMElement* value = element(d, kXhtml, u"a");
             // Raw tabs and line feeds in an attribute value turn into spaces when read back, so
             // the escapes differ from those in text.
             value->setAttribute(u"title", u"q\"'\r\t\n<>&");
             body.appendChild(value);
         }},
    };
    for (const auto& [name, build] : cases) {
        SCOPED_TRACE(name);
        // Parsed afresh for each case, so nodes one builder adds cannot reach the next. Only the
        // root declares a namespace, the XHTML default.
        const epub::DocumentPtr document = epub::parseCleanedXhtml(
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.1//EN\" "
            "\"http://www.w3.org/TR/xhtml11/DTD/xhtml11.dtd\">\n<html xmlns=\"http://www.w3.org/1999/xhtml\">"
            "<head><title>t</title></head><body><p>&nbsp;&eacute;</p></body></html>");
        ASSERT_TRUE(document);
        build(*document, *static_cast<DOMElement*>(document->getElementsByTagName(u"body")->item(0)));
        EXPECT_EQ(epub::serializeDocument(*document), serializerText(*document));
    }
}

}  // namespace
