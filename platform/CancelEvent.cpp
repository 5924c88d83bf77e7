// The host's named cancellation event, as a POSIX named semaphore "/" + eventName(pid), used
// only when it is a file of this user.
#include "platform/CancelEvent.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "platform/Decimal.h"
#include "platform/PathParts.h"
#include "platform/SemaphoreFile.h"
#include "platform/Strings.h"
#include "platform/TempPath.h"

namespace platform {

namespace {

// Between removing a stale event and making the new one another process of this user could
// make one again; a few turns settle it.
constexpr int kCreationAttempts = 4;

// The second name, of this user's: taken by another user only when someone aims at this user.
std::string userName(pid_t pid) { return cancelEventName(pid) + "." + decimal(static_cast<unsigned long long>(::geteuid())); }

// The names of this user's events that begin with userName(pid) + ".": the last resort, random.
std::vector<std::string> ownRandomNames(pid_t pid) {
    std::vector<std::string> names;
    const std::string prefix = userName(pid) + ".";
    const std::string folder = folderOf(SemaphoreFile::path(prefix));
    const std::string filePrefix = fileNameOf(SemaphoreFile::path(prefix));
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), &::closedir);
    if (!dir) return names;
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string file = entry->d_name;
        if (file.compare(0, filePrefix.size(), filePrefix) != 0) continue;
        const std::string name = prefix + file.substr(filePrefix.size());
        if (SemaphoreFile::ownerOf(name) == SemaphoreOwner::Ours) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Makes `name` fresh unless another user has it.
OwnEventCreation createFresh(const std::string& name) {
    for (int attempt = 0; attempt < kCreationAttempts; ++attempt) {
        switch (SemaphoreFile::ownerOf(name)) {
            case SemaphoreOwner::Foreign:
                return OwnEventCreation::Aside;
            case SemaphoreOwner::Ours:
                // Left by an earlier process with this id: its signal must not cancel our first export.
                SemaphoreFile::remove(name);
                break;
            case SemaphoreOwner::Missing:
                break;
        }
        switch (SemaphoreFile::create(name, 0)) {
            case SemaphoreCreation::Created:
                return OwnEventCreation::Created;
            case SemaphoreCreation::Failed:
                return OwnEventCreation::Failed;
            case SemaphoreCreation::Exists:
                break;
        }
    }
    errno = EAGAIN;
    return OwnEventCreation::Failed;
}

}  // namespace

std::string cancelEventName(pid_t pid) {
    return "Local\\PIXMERGE_CANCELED_EVENT_" + decimal(static_cast<unsigned long long>(pid));
}

std::string cancelSemaphoreName(pid_t pid) { return "/" + cancelEventName(pid); }

namespace {

// ownCancelEventName, for the owner the name cancelEventName(pid) has.
std::string ownNameBeside(pid_t pid, SemaphoreOwner primaryOwner) {
    const std::string primary = cancelEventName(pid);
    if (primaryOwner == SemaphoreOwner::Ours) return primary;
    const std::string second = userName(pid);
    switch (SemaphoreFile::ownerOf(second)) {
        case SemaphoreOwner::Ours:
            return second;
        case SemaphoreOwner::Missing:
            return primary;
        case SemaphoreOwner::Foreign:
            break;
    }
    const std::vector<std::string> random = ownRandomNames(pid);
    return random.empty() ? primary : random.front();
}

}  // namespace

std::string ownCancelEventName(pid_t pid) {
    return ownNameBeside(pid, SemaphoreFile::ownerOf(cancelEventName(pid)));
}

CancelEvent::CancelEvent(pid_t pid) : CancelEvent(pid, SemaphoreFile::ownerOf(cancelEventName(pid))) {}

CancelEvent::CancelEvent(pid_t pid, SemaphoreOwner primaryOwner)
    : name_(ownNameBeside(pid, primaryOwner)),
      file_(std::make_unique<SemaphoreFile>(name_)),
      foreign_(primaryOwner == SemaphoreOwner::Foreign) {}

const std::string& CancelEvent::name() const { return name_; }

CancelEvent::~CancelEvent() = default;

bool CancelEvent::isOpen() const { return file_->get() != nullptr; }

bool CancelEvent::isForeign() const { return foreign_; }

bool CancelEvent::tryTake() { return isOpen() && sem_trywait(file_->get()) == 0; }

void CancelEvent::reset() {
    while (tryTake()) {
    }
}

bool CancelEvent::signal() { return isOpen() && sem_post(file_->get()) == 0; }

int CancelEvent::count() const {
    int value = -1;
    if (!isOpen() || sem_getvalue(file_->get(), &value) != 0) return -1;
    return value;
}

OwnEventCreation createOwnCancelEvent(pid_t pid, std::string* name) {
    const auto made = [name](OwnEventCreation outcome, const std::string& madeName) {
        if (name && outcome != OwnEventCreation::Failed) *name = madeName;
        return outcome;
    };
    const std::string primary = cancelEventName(pid);
    const OwnEventCreation first = createFresh(primary);
    if (first != OwnEventCreation::Aside) return made(first, primary);
    // Stale events of this user under the other names would be found first: they go. Then the
    // name with the user's id, and random ones after it should that be taken too.
    const std::string second = userName(pid);
    for (const std::string& stale : ownRandomNames(pid)) SemaphoreFile::remove(stale);
    for (int attempt = 0; attempt <= kCreationAttempts; ++attempt) {
        const std::string candidate = attempt == 0 ? second : second + "." + toUtf8(randomName(u"%%%%%%%%"));
        switch (createFresh(candidate)) {
            case OwnEventCreation::Created:
                return made(OwnEventCreation::Aside, candidate);
            case OwnEventCreation::Failed:
                return OwnEventCreation::Failed;
            case OwnEventCreation::Aside:
                break;
        }
    }
    errno = EAGAIN;
    return OwnEventCreation::Failed;
}

bool createCancelEvent(pid_t pid) {
    const std::string name = cancelEventName(pid);
    if (SemaphoreFile::create(name, 0) == SemaphoreCreation::Failed) return false;
    return SemaphoreFile::ownerOf(name) == SemaphoreOwner::Ours;
}

void removeCancelEvent(pid_t pid) {
    const std::string name = ownCancelEventName(pid);
    if (SemaphoreFile::ownerOf(name) == SemaphoreOwner::Ours) SemaphoreFile::remove(name);
}

bool signalCancelEvent(pid_t pid) { return CancelEvent(pid).signal(); }

bool consumeCancelEvent(pid_t pid) {
    CancelEvent event(pid);
    if (!event.tryTake()) return false;
    event.reset();
    return true;
}

int cancelEventCount(pid_t pid) { return CancelEvent(pid).count(); }

}  // namespace platform
