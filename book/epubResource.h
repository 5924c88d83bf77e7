#pragma once
// One file of the book inside the working folder, guarded by an inter-process named mutex.
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "platform/ScopedUnlock.h"

namespace platform { class NamedLock; }

namespace epub {

// What a resource is to the book: a picture, a page of the reading order, a style sheet or a
// font that a style sheet loads.
enum class ResourceKind { Image, Page, Style, Font };

class epubResource {
public:
    static constexpr std::chrono::milliseconds defaultLockTimeout{5000};
    // A tenth of the longest a cancel may wait.
    static constexpr std::chrono::milliseconds kStopPollInterval{10};

    // Raises epubCantGetResourceMutex(u"epubResource constructor") when the mutex cannot be made.
    epubResource(const std::u16string& base, const std::u16string& path);
    epubResource(const epubResource&) = delete;
    epubResource& operator=(const epubResource&) = delete;

    // Ordinal (UTF-16 code unit) order of the file names: the page order.
    virtual bool isBefore(const epubResource& other) const;
    virtual ResourceKind kind() const = 0;
    virtual ~epubResource();

    std::u16string identifier() const;
    std::u16string fullPath() const;
    std::u16string fileName() const;
    std::u16string relativePath() const;  // path without base and the separator after it

    bool tryLock();
    // tryLock, giving up as soon as `stop` says so: it is asked every kStopPollInterval.
    bool tryLockUnless(const std::function<bool()>& stop);
    // Raises what a lock that stays taken means for the book: epubCantGetResourceMutex naming the file.
    [[noreturn]] void throwLockHeld() const;
    void unlock();
    bool removeFile();

    // Tests shorten the wait; the default stays defaultLockTimeout.
    void setLockTimeout(std::chrono::milliseconds timeout);

private:
    std::u16string identifier_;
    std::u16string path_;
    // Kept: the page order compares file names many times over while a book is closed.
    std::u16string fileName_;
    std::u16string base_;
    std::string lockName_;
    std::unique_ptr<platform::NamedLock> lock_;
    std::chrono::milliseconds lockTimeout_;
    std::atomic<bool> locked_{false};
};

// Releases a lock taken with tryLock when the operation ends, also by an exception.
using epubResourceLockHolder = platform::ScopedUnlock<epubResource>;

}  // namespace epub
