// Writing a DOM document out as UTF-8 text.
#include "markup/XhtmlSerializing.h"

#include <xercesc/dom/DOMImplementation.hpp>
#include <xercesc/dom/DOMImplementationRegistry.hpp>
#include <xercesc/dom/DOMLSOutput.hpp>
#include <xercesc/dom/DOMLSSerializer.hpp>
#include <xercesc/framework/MemBufFormatTarget.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLUni.hpp>

#include <cstring>

#include "markup/XmlReleased.h"

using namespace xercesc;

namespace epub {

namespace {

// The first size of the output buffer, which grows as the page needs.
constexpr XMLSize_t kInitialOutputSize = 1023;

// The output keeps a pointer to the encoding name, not a copy: it must outlive every write.
const char16_t kUtf8[] = u"UTF-8";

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
    serializer->write(&document, output.get());

    const char* bytes = reinterpret_cast<const char*>(target.getRawBuffer());
    return std::string(bytes, strnlen(bytes, target.getLen()));
}

}  // namespace epub
