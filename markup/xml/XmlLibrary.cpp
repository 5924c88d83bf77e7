// The XML library's start-up and shutdown, its strings, and its error reports.
#include "markup/xml/XmlLibrary.h"

#include <xercesc/dom/DOMException.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLException.hpp>

#include <iostream>

#include "core/epubExceptions.h"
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
        } catch (const XMLException& error) {
            std::cout << "Error during termination! :\n" << utf8FromXml(error.getMessage()) << "\n";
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
            const std::string message = utf8FromXml(error.getMessage());
            std::cout << "Error during initialization! :\n" << message << "\n";
            throw epubCantCreateEpub(message);
        }
    }

    bool started_ = false;
    std::string failure_;
};

const XmlLibrary xmlLibrary;

}  // namespace

void requireXmlLibrary() { xmlLibrary.require(); }

std::u16string fromXml(const XMLCh* text) { return text ? std::u16string(text) : std::u16string(); }

std::string utf8FromXml(const XMLCh* text) { return platform::toUtf8(fromXml(text)); }

void reportXmlException() {
    try {
        throw;
    } catch (const XMLException& error) {
        std::cout << "Exception message is: \n" << utf8FromXml(error.getMessage()) << "\n";
    } catch (const DOMException& error) {
        std::cout << "Exception message is: \n" << utf8FromXml(error.getMessage()) << "\n";
    } catch (...) {
        std::cout << "Unexpected Exception \n";
    }
}

}  // namespace epub
