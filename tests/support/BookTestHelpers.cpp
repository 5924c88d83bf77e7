// Helpers shared by the book model tests and those below them: identifiers, /dev/shm, locks held elsewhere.
#include "BookTestHelpers.h"

#include <gtest/gtest.h>

#include <regex>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include "TestSupport.h"

namespace booktest {

void expectIdentifierForm(const std::u16string& id) {
    static const std::regex form("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
    EXPECT_TRUE(std::regex_match(u8(id), form)) << u8(id);
}

bool shmHasEntryFor(const std::u16string& identifier) {
    const std::string name = u8(identifier);
    for (const auto& entry : testsupport::listShm())
        if (entry.find(name) != std::string::npos) return true;
    return false;
}

int runWithPrivateShm(const std::function<int()>& body, bool readOnly) {
    const pid_t child = fork();
    if (child < 0) return kIsolationUnavailable;
    if (child == 0) {
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("tmpfs", "/dev/shm", "tmpfs", readOnly ? MS_RDONLY : 0, "mode=1777") != 0)
            _exit(kIsolationUnavailable);
        int result = kBodyThrew;
        try {
            result = body();
        } catch (...) {
        }
        _exit(result);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return kBodyThrew;
    return WEXITSTATUS(status);
}

HeldElsewhere::HeldElsewhere(std::function<bool()> lock, std::function<void()> unlock)
    : thread_([this, lock, unlock] {
          const bool got = lock();
          std::unique_lock<std::mutex> guard(m_);
          held_ = got;
          started_ = true;
          changed_.notify_all();
          changed_.wait(guard, [this] { return release_; });
          if (got) unlock();
      }) {
    std::unique_lock<std::mutex> guard(m_);
    changed_.wait(guard, [this] { return started_; });
}

HeldElsewhere::~HeldElsewhere() { release(); }

void HeldElsewhere::release() {
    {
        std::lock_guard<std::mutex> guard(m_);
        release_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
}

int shmEntryCount() { return static_cast<int>(testsupport::listShm().size()); }

bool mountSmallTmpfs(const std::string& dir, const char* options) {
    return mount("tmpfs", dir.c_str(), "tmpfs", 0, options) == 0;
}

}  // namespace booktest
