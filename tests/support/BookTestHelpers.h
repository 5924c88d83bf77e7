#pragma once
// Helpers shared by the book model tests.
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "platform/Strings.h"

namespace booktest {

inline std::u16string u16(const std::string& text) { return platform::fromUtf8(text); }
inline std::string u8(const std::u16string& text) { return platform::toUtf8(text); }

// Adds a gtest failure unless `id` is a lower-case version-4 UUID in its 36-character form.
void expectIdentifierForm(const std::u16string& id);

// True when some /dev/shm entry carries `identifier` in its name.
bool shmHasEntryFor(const std::u16string& identifier);

// Runs `body` in a child process that sees a fresh, private /dev/shm (a tmpfs of its own, read
// only when asked), so leftovers of names nobody knows can be counted without other tests
// running in parallel getting in the way. The body may mount more file systems of its own; they
// stay private to the child. Returns the body's result, kIsolationUnavailable when
// the child could not set up its own mount, or kBodyThrew.
constexpr int kIsolationUnavailable = 77;
constexpr int kBodyThrew = 99;
int runWithPrivateShm(const std::function<int()>& body, bool readOnly = false);

// Takes a lock on a thread of its own and keeps it until release() or destruction, so the
// code under test meets another holder. Releases on the same thread that took it.
class HeldElsewhere {
public:
    HeldElsewhere(std::function<bool()> lock, std::function<void()> unlock);
    ~HeldElsewhere();
    HeldElsewhere(const HeldElsewhere&) = delete;
    HeldElsewhere& operator=(const HeldElsewhere&) = delete;
    bool held() const { return held_; }
    void release();

private:
    std::mutex m_;
    std::condition_variable changed_;
    bool started_ = false;
    bool held_ = false;
    bool release_ = false;
    std::thread thread_;
};

// The number of entries in /dev/shm (meant for the child of runWithPrivateShm).
int shmEntryCount();

// Mounts a small tmpfs at `dir` (an existing folder), limited by `options` such as
// "nr_inodes=3" or "size=64k"; meant for the child of runWithPrivateShm.
bool mountSmallTmpfs(const std::string& dir, const char* options);

}  // namespace booktest
