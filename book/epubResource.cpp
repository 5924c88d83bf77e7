// One file of the book inside the working folder, guarded by an inter-process named mutex.
#include "book/epubResource.h"

#include <boost/filesystem/operations.hpp>
#include <algorithm>
#include <system_error>

#include "core/IdentifierGenerator.h"
#include "core/epubExceptions.h"
#include "platform/NamedLock.h"
#include "platform/PathParts.h"
#include "platform/Strings.h"

namespace epub {

epubResource::epubResource(const std::u16string& base, const std::u16string& path)
    : identifier_(newIdentifier()),
      path_(path),
      fileName_(platform::fileNameOf(path)),
      base_(base),
      lockName_(identifier_.begin(), identifier_.end()),
      lockTimeout_(defaultLockTimeout) {
    try {
        lock_ = std::make_unique<platform::NamedLock>(lockName_);
    } catch (const std::system_error&) {
        throw epubCantGetResourceMutex(u"epubResource constructor");
    }
}

epubResource::~epubResource() {
    unlock();
    lock_.reset();
    // On this platform a named mutex outlives the process unless its name is removed; the name
    // is this resource's own random identifier, so nobody else can still need it.
    platform::NamedLock::remove(lockName_);
}

bool epubResource::isBefore(const epubResource& other) const {
    // char16_t compares as unsigned 16-bit code units, a prefix first.
    return fileName_ < other.fileName_;
}

std::u16string epubResource::identifier() const { return identifier_; }

std::u16string epubResource::fullPath() const { return path_; }

std::u16string epubResource::fileName() const { return fileName_; }

std::u16string epubResource::relativePath() const {
    const size_t skip = base_.size() + 1;
    return path_.size() > skip ? path_.substr(skip) : std::u16string();
}

bool epubResource::tryLock() {
    if (!lock_->tryLockFor(lockTimeout_)) return false;
    locked_ = true;
    return true;
}

void epubResource::throwLockHeld() const {
    throw epubCantGetResourceMutex(u"Can't get the lock of " + fullPath() + u": another process holds it");
}

bool epubResource::tryLockUnless(const std::function<bool()>& stop) {
    const auto deadline = std::chrono::steady_clock::now() + lockTimeout_;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (lock_->tryLockFor(std::max(std::chrono::milliseconds(0), std::min(left, kStopPollInterval)))) {
            locked_ = true;
            return true;
        }
        if ((stop && stop()) || left <= kStopPollInterval) return false;
    }
}

void epubResource::unlock() {
    // Releasing an inter-process mutex that this object does not hold is undefined.
    if (locked_.exchange(false)) lock_->unlock();
}

bool epubResource::removeFile() {
    if (!tryLock()) return false;
    epubResourceLockHolder holder(*this);
    boost::system::error_code error;
    return boost::filesystem::remove(platform::toUtf8(path_), error) && !error;
}

void epubResource::setLockTimeout(std::chrono::milliseconds timeout) { lockTimeout_ = timeout; }

}  // namespace epub
