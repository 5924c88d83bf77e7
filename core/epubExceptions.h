#pragma once
// The exception hierarchy of the book-building side. Narrow messages travel through what();
// the runtime family carries a wide message through message(), and its UTF-8 form in what().
#include <stdexcept>
#include <string>

#include "platform/Strings.h"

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
        : std::runtime_error(platform::toUtf8(message)), wideMessage_(std::move(message)) {}
    virtual const char16_t* message() const noexcept { return wideMessage_.c_str(); }

private:
    std::u16string wideMessage_;
};

class epubCancel : public epubRuntimeException {
public:
    epubCancel() : std::runtime_error(kWhat), epubRuntimeException(std::u16string()) {}

private:
    static constexpr const char* kWhat = "Export cancelled";
};

#define EPUB_RUNTIME_EXCEPTION(Name)                                                    \
    class Name : public epubRuntimeException {                                          \
    public:                                                                             \
        explicit Name(std::u16string message)                                           \
            : std::runtime_error(platform::toUtf8(message)),                            \
              epubRuntimeException(std::move(message)) {}                               \
    }

EPUB_RUNTIME_EXCEPTION(epubCantWriteFile);
EPUB_RUNTIME_EXCEPTION(epubCantArchiveFolder);
EPUB_RUNTIME_EXCEPTION(epubCantFindFile);
EPUB_RUNTIME_EXCEPTION(epubCantGetResourceMutex);
EPUB_RUNTIME_EXCEPTION(epubCantReadFile);
// The markup libraries refused a page: it cannot be parsed, changed or written as XML.
EPUB_RUNTIME_EXCEPTION(epubMarkupError);

#undef EPUB_RUNTIME_EXCEPTION

// A file refused for what it is (too large, not what its name says), not for a failure of the
// system: the message names it, and the reason alone is at hand for a line that names it already.
class epubRefusedFile : public epubCantReadFile {
public:
    epubRefusedFile(const std::u16string& path, std::u16string reason)
        : std::runtime_error(platform::toUtf8(path + u": " + reason)),
          epubCantReadFile(path + u": " + reason),
          reason_(std::move(reason)) {}
    const std::u16string& reason() const noexcept { return reason_; }

private:
    std::u16string reason_;
};

}  // namespace epub
