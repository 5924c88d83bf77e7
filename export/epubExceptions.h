/*
 * Failures fall into two families that meet only in std::exception, so a handler for one does not
 * catch the other. A cancel belongs to the wide family, and code that treats it apart from
 * failures must catch epubCancel before the broader types.
 */
#pragma once
// The exception hierarchy of the book-building side. Narrow messages travel through what();
// wide messages of the runtime family only through message(), their what() is empty.
#include <stdexcept>
#include <string>

namespace epub {

class epubBaseException : public virtual std::exception {
public:
    explicit epubBaseException(std::string message) : message_(std::move(message)) {}
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

class epubCantCreateEpub : public epubBaseException {
public:
    using epubBaseException::epubBaseException;
};

class epubRuntimeException : public virtual std::runtime_error {
public:
    explicit epubRuntimeException(std::u16string message)
        : std::runtime_error(std::string()), wideMessage_(std::move(message)) {}
    virtual const char16_t* message() const noexcept { return wideMessage_.c_str(); }

private:
    std::u16string wideMessage_;
};

class epubCancel : public epubRuntimeException {
public:
    // std::runtime_error is a virtual base without a default constructor, so the most derived
    // class has to initialise it here; the initialiser in epubRuntimeException is skipped for
    // derived objects.
    epubCancel() : std::runtime_error(std::string()), epubRuntimeException(std::u16string()) {}
};

#define EPUB_RUNTIME_EXCEPTION(Name)                                                    \
    class Name : public epubRuntimeException {                                          \
    public:                                                                             \
        explicit Name(std::u16string message)                                           \
            : std::runtime_error(std::string()), epubRuntimeException(std::move(message)) {} \
    }

// The text is not always a path: savePage passes the page's path, packFolder also whole sentences.
EPUB_RUNTIME_EXCEPTION(epubCantWriteFile);
EPUB_RUNTIME_EXCEPTION(epubCantArchiveFolder);
EPUB_RUNTIME_EXCEPTION(epubCantFindFile);
EPUB_RUNTIME_EXCEPTION(epubCantGetResourceMutex);
EPUB_RUNTIME_EXCEPTION(epubCantReadFile);

#undef EPUB_RUNTIME_EXCEPTION

}  // namespace epub
