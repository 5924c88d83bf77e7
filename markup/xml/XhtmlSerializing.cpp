// Writing a DOM document out as UTF-8 text.
#include "markup/xml/XhtmlSerializing.h"

#include <xercesc/dom/DOMImplementation.hpp>
#include <xercesc/dom/DOMImplementationRegistry.hpp>
#include <xercesc/dom/DOMLSOutput.hpp>
#include <xercesc/dom/DOMLSSerializer.hpp>
#include <xercesc/framework/MemBufFormatTarget.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLUni.hpp>

#include <cstring>
#include <string_view>

#include "core/epubExceptions.h"
#include "markup/xml/XmlReleased.h"

using namespace xercesc;

namespace epub {

namespace {

// The first size of the output buffer, which grows as the page needs.
constexpr XMLSize_t kInitialOutputSize = 1023;

// The output keeps a pointer to the encoding name, not a copy: it must outlive every write.
const char16_t kUtf8[] = u"UTF-8";

const std::string_view kByteOrderMark = "\xEF\xBB\xBF";
const std::string_view kDeclarationStart = "<?xml ";

// A line feed after the `length` characters at `pos`, unless one is there.
void breakLineAfter(std::string& text, std::size_t pos, std::size_t length) {
    if (pos == std::string::npos) return;
    pos += length;
    if (text.compare(pos, 1, "\n") != 0) text.insert(pos, "\n");
}

}  // namespace

std::string serializeDocument(const DOMDocument& document) {
    DOMImplementation* implementation = DOMImplementationRegistry::getDOMImplementation(u"LS");
    const XmlReleased<DOMLSSerializer> serializer(
        implementation->createLSSerializer(XMLPlatformUtils::fgMemoryManager));
    const XmlReleased<DOMLSOutput> output(implementation->createLSOutput(XMLPlatformUtils::fgMemoryManager));

    DOMConfiguration* configuration = serializer->getDomConfig();
    configuration->setParameter(XMLUni::fgDOMWRTDiscardDefaultContent, false);
    configuration->setParameter(XMLUni::fgDOMWRTBOM, true);

    output->setEncoding(kUtf8);
    MemBufFormatTarget target(kInitialOutputSize);
    output->setByteStream(&target);
    // Without an error handler the serializer stops at the first node it cannot write, and says
    // so only by its result: what it wrote up to there is no page.
    if (!serializer->write(&document, output.get())) throw epubMarkupError(u"the page cannot be written as XML");

    const char* bytes = reinterpret_cast<const char*>(target.getRawBuffer());
    std::string text(bytes, strnlen(bytes, target.getLen()));
    // The serializer runs the declaration, the document type and the root together; each
    // gets a line of its own, and the text ends with a line end, as in the pages the cleaning writes.
    const std::size_t declaration = text.compare(0, kByteOrderMark.size(), kByteOrderMark) == 0 ? kByteOrderMark.size() : 0;
    if (text.compare(declaration, kDeclarationStart.size(), kDeclarationStart) == 0)
        breakLineAfter(text, text.find("?>", declaration), 2);
    if (document.getDoctype()) {
        const std::size_t doctype = text.find("<!DOCTYPE");
        breakLineAfter(text, doctype == std::string::npos ? doctype : text.find('>', doctype), 1);
    }
    if (!text.empty() && text.back() != '\n') text += '\n';
    return text;
}

}  // namespace epub
