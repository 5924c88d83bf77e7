#include "book/epubHtmlResource.h"

#include <gtest/gtest.h>

#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/framework/MemoryManager.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/sax/HandlerBase.hpp>

#include <boost/filesystem.hpp>

#include <cstdlib>
#include <optional>
#include <regex>
#include <string>

#include "core/epubExceptions.h"
#include "platform/Strings.h"
#include "support/TestSupport.h"

using namespace xercesc;

namespace {

const char placeholder[] = "PLACEHOLDER";

// Counts what a document allocates, so a test can see that the document was released.
class CountingMemoryManager : public MemoryManager {
public:
    void* allocate(XMLSize_t size) override {
        ++outstanding;
        return std::malloc(size);
    }
    void deallocate(void* p) override {
        if (p) --outstanding;
        std::free(p);
    }
    MemoryManager* getExceptionMemoryManager() override { return XMLPlatformUtils::fgMemoryManager; }

    long outstanding = 0;
};

class epubHtmlResourceTest : public testsupport::PrivateTempTest {
protected:
    void SetUp() override {
        PrivateTempTest::SetUp();
        base = workDir() + "/book";
        boost::filesystem::create_directories(base + "/Text");
        pagePath = base + "/Text/Part.xhtml";
        testsupport::writeFile(pagePath, placeholder);
    }

    epub::epubHtmlResource page() const {
        return epub::epubHtmlResource(platform::fromUtf8(base), platform::fromUtf8(pagePath));
    }

    // The page saved, and the message of what saving it raised ("" when it did not); saving
    // prints nothing.
    struct Saved {
        std::optional<std::string> bytes;
        std::string error;
    };
    static Saved save(epub::epubHtmlResource& resource) {
        testing::internal::CaptureStdout();
        Saved saved;
        try {
            saved.bytes = resource.savedBytes();
        } catch (const epub::epubCantWriteFile& e) {
            saved.error = e.what();
        }
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        return saved;
    }

    std::string base;
    std::string pagePath;
};

TEST_F(epubHtmlResourceTest, SavedPageIsTidyXhtmlWithBomCrLfAndIds) {
    epub::epubHtmlResource resource(platform::fromUtf8(base), platform::fromUtf8(pagePath));
    EXPECT_EQ(resource.kind(), epub::ResourceKind::Page);
    EXPECT_EQ(resource.document(), nullptr);

    epub::DocumentPtr document = epub::parseXhtml(
        "<html><head><title>Caf&eacute;</title></head><body><h1>Caf&eacute; &copy; a&nbsp;b &euro;</h1>"
        "<p>AT&T &foo;</p></body></html>");
    ASSERT_TRUE(document);
    static_cast<DOMElement*>(document->getElementsByTagName(u"h1")->item(0))->setAttribute(u"id", u"chapter_Id_1");
    resource.setDocument(std::move(document));
    const Saved saved = save(resource);
    ASSERT_EQ(saved.error, "");
    ASSERT_TRUE(saved.bytes);

    const std::string& file = *saved.bytes;
    ASSERT_EQ(file.rfind("\xEF\xBB\xBF<?xml version=\"1.0\"", 0), 0u) << file;
    EXPECT_NE(file.find("<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.1//EN\" "
                        "\"http://www.w3.org/TR/xhtml11/DTD/xhtml11.dtd\">\r\n"),
              std::string::npos)
        << file;
    EXPECT_NE(file.find("<html xmlns=\"http://www.w3.org/1999/xhtml\">\r\n"), std::string::npos) << file;
    EXPECT_NE(file.find("id=\"chapter_Id_1\""), std::string::npos) << file;
    EXPECT_EQ(file.substr(file.size() - 9), "</html>\r\n");
    for (std::size_t i = 0; i < file.size(); ++i) {
        if (file[i] == '\n') {
            ASSERT_EQ(file[i - 1], '\r') << "bare LF at " << i;
        } else if (file[i] == '\r') {
            ASSERT_EQ(file[i + 1], '\n') << "bare CR at " << i;
        }
    }

    // The characters come back whole when the page is read again.
    epub::DocumentPtr reread = epub::parseXhtml(file);
    ASSERT_TRUE(reread);
    EXPECT_EQ(epub::fromXml(reread->getElementsByTagName(u"title")->item(0)->getTextContent()), u"Caf\u00E9");
    EXPECT_EQ(epub::fromXml(reread->getElementsByTagName(u"h1")->item(0)->getTextContent()),
              u"Caf\u00E9 \u00A9 a\u00A0b \u20AC");
    EXPECT_EQ(epub::fromXml(reread->getElementsByTagName(u"p")->item(0)->getTextContent()), u"AT&T &foo;");

    // A second save gives the same page again, from the document as it now is.
    EXPECT_EQ(save(resource).bytes, saved.bytes);
}

// The serializer writes an empty element as "<math .../>", which the clean-up on saving once
// turned into a stray end tag: the page file was malformed and a reader lost what followed.
// The formulas stay MathML, each behind the ops:switch an EPUB 2 page needs for it.
TEST_F(epubHtmlResourceTest, EmptyMathElementsWithAttributesSaveWellFormed) {
    epub::epubHtmlResource resource = page();
    epub::DocumentPtr document = epub::parseXhtml(
        "<html><head><title>M</title></head><body><p>before <math id=\"m\" display=\"block\"></math> "
        "<math class=\"c\"><math title=\"t\"></math></math></p><h1>After</h1><p>last</p></body></html>");
    ASSERT_TRUE(document);
    resource.setDocument(std::move(document));
    const Saved saved = save(resource);
    ASSERT_EQ(saved.error, "");
    ASSERT_TRUE(saved.bytes);

    const std::string& file = *saved.bytes;
    EXPECT_EQ(file.find(" /></math>"), std::string::npos) << file;
    for (const char* formula : {"<math xmlns=\"http://www.w3.org/1998/Math/MathML\" display=\"block\" id=\"m\"/>",
                                "<math xmlns=\"http://www.w3.org/1998/Math/MathML\" class=\"c\"><math title=\"t\"/></math>"})
        EXPECT_NE(file.find(std::string("<ops:case required-namespace=\"http://www.w3.org/1998/Math/MathML\">") + formula +
                            "</ops:case><ops:default><span/></ops:default>"),
                  std::string::npos)
            << formula << "\n" << file;

    XercesDOMParser strict;
    strict.setLoadExternalDTD(false);
    HandlerBase errors;
    strict.setErrorHandler(&errors);
    MemBufInputSource source(reinterpret_cast<const XMLByte*>(file.data()), file.size(), "page");
    ASSERT_NO_THROW(strict.parse(source)) << file;
    EXPECT_EQ(epub::fromXml(strict.getDocument()->getElementsByTagName(u"h1")->item(0)->getTextContent()),
              u"After");
}

// A page without a document is saved as nothing: it goes into the book as its file holds it.
TEST_F(epubHtmlResourceTest, PageWithoutDocumentSavesNothing) {
    epub::epubHtmlResource resource = page();
    Saved saved = save(resource);
    EXPECT_EQ(saved.error, "");
    EXPECT_FALSE(saved.bytes);

    resource.setDocument(epub::parseXhtml("<p>x</p>"));
    resource.setDocument(nullptr);
    EXPECT_EQ(resource.document(), nullptr);
    saved = save(resource);
    EXPECT_EQ(saved.error, "");
    EXPECT_FALSE(saved.bytes);
}

TEST_F(epubHtmlResourceTest, SerializerFailureRaisesNamingThePage) {
    epub::epubHtmlResource resource = page();
    epub::DocumentPtr document = epub::parseXhtml("<p>x</p>");
    ASSERT_TRUE(document);
    // A lone surrogate cannot be written as UTF-8.
    document->getElementsByTagName(u"p")->item(0)->appendChild(document->createTextNode(u"\xD800"));
    resource.setDocument(std::move(document));
    const Saved saved = save(resource);
    EXPECT_EQ(saved.error.rfind(pagePath + ": ", 0), 0u) << saved.error;
    EXPECT_GT(saved.error.size(), pagePath.size() + 2) << "no reason given";
    EXPECT_FALSE(saved.bytes);
    EXPECT_NE(resource.document(), nullptr);
}

TEST_F(epubHtmlResourceTest, DocumentsAreReleasedWhenReplacedAndWithTheResource) {
    CountingMemoryManager first;
    CountingMemoryManager second;
    {
        epub::epubHtmlResource resource = page();
        DOMImplementation* implementation = DOMImplementation::getImplementation();
        resource.setDocument(epub::DocumentPtr(implementation->createDocument(nullptr, u"html", nullptr, &first)));
        ASSERT_GT(first.outstanding, 0);
        epub::DocumentPtr next(implementation->createDocument(nullptr, u"html", nullptr, &second));
        DOMDocument* raw = next.get();
        resource.setDocument(std::move(next));
        EXPECT_EQ(first.outstanding, 0);
        EXPECT_EQ(resource.document(), raw);
        EXPECT_GT(second.outstanding, 0);
    }
    EXPECT_EQ(second.outstanding, 0);
}

// Saving reads the page's document and leaves it as it was: the saved page is made from a copy,
// which goes once the saved bytes are made, so that pages may be saved on several threads at once
// while the book keeps its own documents (each worker holds one copy at a time).
TEST_F(epubHtmlResourceTest, SavingLeavesThePagesDocumentAsItWas) {
    CountingMemoryManager memory;
    epub::epubHtmlResource resource = page();
    DOMImplementation* implementation = DOMImplementation::getImplementation();
    const char16_t xhtml[] = u"http://www.w3.org/1999/xhtml";
    epub::DocumentPtr document(implementation->createDocument(xhtml, u"html", nullptr, &memory));
    DOMElement* head = document->createElementNS(xhtml, u"head");
    head->appendChild(document->createElementNS(xhtml, u"title"))->appendChild(document->createTextNode(u"T"));
    DOMElement* body = document->createElementNS(xhtml, u"body");
    body->appendChild(document->createElementNS(xhtml, u"p"))->appendChild(document->createTextNode(u"Words"));
    document->getDocumentElement()->appendChild(head);
    document->getDocumentElement()->appendChild(body);
    const xercesc::DOMDocument* original = document.get();
    resource.setDocument(std::move(document));
    const auto held = memory.outstanding;
    ASSERT_GT(held, 0);

    const Saved saved = save(resource);
    EXPECT_EQ(saved.error, "");
    EXPECT_EQ(resource.document(), original);
    EXPECT_EQ(memory.outstanding, held);
    ASSERT_TRUE(saved.bytes);
    EXPECT_NE(saved.bytes->find("<p>Words</p>"), std::string::npos) << *saved.bytes;
    EXPECT_EQ(save(resource).bytes, saved.bytes);
}

}  // namespace
