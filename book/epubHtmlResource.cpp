// One XHTML page of the book: its file in the text folder plus its content as a DOM document.
#include "book/epubHtmlResource.h"

#include <xercesc/dom/DOMImplementation.hpp>
#include <xercesc/dom/DOMImplementationRegistry.hpp>
#include <xercesc/dom/DOMLSOutput.hpp>
#include <xercesc/dom/DOMLSSerializer.hpp>
#include <xercesc/framework/MemBufFormatTarget.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLUni.hpp>

#include <cstring>
#include <memory>

#include "platform/Strings.h"
#include "core/TextFileWriter.h"

using namespace xercesc;

namespace epub {

namespace {

template <typename T>
struct Releaser {
    void operator()(T* object) const {
        if (object) object->release();
    }
};

template <typename T>
using Released = std::unique_ptr<T, Releaser<T>>;

const std::string byteOrderMark = "\xEF\xBB\xBF";

}  // namespace

epubHtmlResource::epubHtmlResource(const std::u16string& base, const std::u16string& path)
    : epubResource(base, path) {}

epubHtmlResource::~epubHtmlResource() = default;

xercesc::DOMDocument* epubHtmlResource::document() const { return document_.get(); }

void epubHtmlResource::setDocument(DocumentPtr document) { document_ = std::move(document); }

ResourceKind epubHtmlResource::kind() const { return ResourceKind::Page; }

bool epubHtmlResource::saveFailed() const { return saveFailed_; }

void epubHtmlResource::save() {
    saveFailed_ = false;
    if (!document_) return;
    try {
        DOMImplementation* implementation = DOMImplementationRegistry::getDOMImplementation(u"LS");
        const Released<DOMLSSerializer> serializer(
            implementation->createLSSerializer(XMLPlatformUtils::fgMemoryManager));
        const Released<DOMLSOutput> output(implementation->createLSOutput(XMLPlatformUtils::fgMemoryManager));

        DOMConfiguration* configuration = serializer->getDomConfig();
        configuration->setParameter(XMLUni::fgDOMWRTDiscardDefaultContent, false);
        configuration->setParameter(XMLUni::fgDOMWRTBOM, true);

        // The output keeps a pointer to the encoding name, not a copy.
        const std::u16string encoding = platform::fromUtf8("UTF-8");
        output->setEncoding(encoding.c_str());
        MemBufFormatTarget target(1023);
        output->setByteStream(&target);
        serializer->write(document_.get(), output.get());

        const char* bytes = reinterpret_cast<const char*>(target.getRawBuffer());
        const std::string text(bytes, strnlen(bytes, target.getLen()));

        std::string cleaned = cleanMarkup(text);
        // Tidy drops the byte-order mark it was given; page files carry one.
        if (cleaned.compare(0, byteOrderMark.size(), byteOrderMark) != 0) cleaned.insert(0, byteOrderMark);
        writeTextFile(fullPath(), cleaned);
    } catch (...) {
        saveFailed_ = true;
        reportXmlException();
    }
}

}  // namespace epub
