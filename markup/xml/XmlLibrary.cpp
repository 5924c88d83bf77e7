// The XML library's start-up and shutdown, its strings, and the messages of its errors.
#include "markup/xml/XmlLibrary.h"

#include <xercesc/dom/DOMException.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLException.hpp>

#include "core/epubExceptions.h"
#include "platform/Decimal.h"
#include "platform/Strings.h"

using namespace xercesc;

namespace epub {

namespace {

// Starts the XML library when the module is loaded and stops it when the module is unloaded.
// A failed start is remembered rather than thrown: an exception escaping a load-time
// initialiser would abort the host process.
class XmlLibrary {
public:
    XmlLibrary() {
        try {
            start();
            started_ = true;
        } catch (const epubCantCreateEpub& error) {
            failure_ = error.what();
        }
    }
    ~XmlLibrary() {
        if (!started_) return;
        try {
            XMLPlatformUtils::Terminate();
        } catch (const XMLException&) {
            // The module is being unloaded: nobody is left to be told, and nothing to undo.
        }
    }
    XmlLibrary(const XmlLibrary&) = delete;
    XmlLibrary& operator=(const XmlLibrary&) = delete;

    void require() const {
        if (!started_) throw epubCantCreateEpub(failure_);
    }

private:
    static void start() {
        try {
            XMLPlatformUtils::Initialize("en_US");
        } catch (const XMLException& error) {
            // Reported by every operation that needs the library (requireXmlLibrary).
            throw epubCantCreateEpub(utf8FromXml(error.getMessage()));
        }
    }

    bool started_ = false;
    std::string failure_;
};

const XmlLibrary xmlLibrary;

}  // namespace

void requireXmlLibrary() { xmlLibrary.require(); }

std::u16string fromXml(const XMLCh* text) { return text ? std::u16string(text) : std::u16string(); }

std::string utf8FromXml(const XMLCh* text) { return text ? platform::toUtf8(std::u16string_view(text)) : std::string(); }

std::u16string xmlErrorMessage() {
    try {
        throw;
    } catch (const SAXParseException& error) {
        return fromXml(error.getMessage()) + u" (line " + platform::wideDecimal(error.getLineNumber()) +
               u", column " + platform::wideDecimal(error.getColumnNumber()) + u")";
    } catch (const XMLException& error) {
        return fromXml(error.getMessage());
    } catch (const DOMException& error) {
        return fromXml(error.getMessage());
    } catch (const SAXException& error) {
        return fromXml(error.getMessage());
    } catch (const epubRuntimeException& error) {
        return error.message();
    } catch (const std::exception& error) {
        return platform::fromUtf8(error.what());
    } catch (...) {
        return u"unknown error";
    }
}

}  // namespace epub
