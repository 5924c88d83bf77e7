#pragma once
// Runs the host program under faults a test arranges: small or read-only file systems in a
// private mount namespace, an unprivileged user, a kill in the middle of the work.
#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

#include "ExportFixture.h"

namespace faulttest {

struct HostResult {
    int status = -1;  // exit status, or 128 + the signal that ended the host
    std::string out;
    std::string err;
    long peakKilobytes = 0;  // the host's largest resident memory
};

// The host runs a script that opens a book for arg[1] and then, for the arguments after it,
// inserts each pair of path and title, or fills the temporary directory's file system with
// empty files at the word "@fillnames", until it has no names left, or /dev/shm with data at
// "@fillshm". It prints one line per call: "open", "insert" or "close", the result, and the
// callback texts since the last line. The filling is removed after Close.
class FaultTest : public exporttest::ExportTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // A mount namespace of this process's own, with a fresh /dev/shm in it, so that what the
    // host leaves there can be seen exactly. False (with the reason in `why`) when not root
    // or when the namespace cannot be made.
    bool isolate(std::string& why);
    // Mounts a tmpfs of `size` (a mount option such as "8m") on the existing folder `at`.
    void mountTmpfs(const std::string& at, const std::string& size);
    // Takes away the mount made last.
    void unmountLast();
    // Makes the existing folder `at` read-only by binding it over itself.
    void makeReadOnly(const std::string& at);
    // Whether epubhost can be run as the unprivileged user (reason in `why` otherwise). The
    // folders above this test's may be closed to that user (a TMPDIR made by mktemp -d), so the
    // test's folder and the build folder are bound into a place it can reach, and the host
    // run unprivileged sees every path of the test's folder there (`visible`).
    bool canRunUnprivileged(std::string& why);
    // The path under which the unprivileged host sees `path`; `path` itself when not bound.
    std::string visible(const std::string& path) const;
    // Hands a folder to the unprivileged user, so the host can write in it.
    void giveAway(const std::string& folder) const;

    pid_t startHost(const std::vector<std::string>& scriptArgs, bool unprivileged = false);
    // Runs another script than the book script.
    pid_t startScript(const std::string& script, const std::vector<std::string>& scriptArgs, bool unprivileged);
    HostResult finishHost(pid_t pid) const;
    HostResult runHost(const std::vector<std::string>& scriptArgs, bool unprivileged = false) {
        return finishHost(startHost(scriptArgs, unprivileged));
    }

    // Makes the folder the book is exported to (outDir_) and names the book in it (target_).
    void prepareTarget();
    std::string outDir_;
    std::string target_;

    // Everything (recursively) in `folder`, relative to it.
    static std::vector<std::string> entries(const std::string& folder);
    // Names in this test's own /dev/shm, leaving out the place of `visible`.
    std::vector<std::string> shmEntries() const;

    // When set, called with the host's process id after the fork and before the host program
    // starts, so that a test can prepare what depends on the id.
    std::function<void(pid_t)> beforeStart_;

private:

    void bind(const std::string& from, const std::string& to);
    std::string root() const;

    std::vector<std::string> mounts_;
    std::string script_;
    std::string reachable_;  // where the unprivileged host finds the bound folders
};

// The lines of `out` that start with `label` and a blank, without their line ends.
std::vector<std::string> lines(const std::string& out, const std::string& label);
// The first of them; "" if none.
std::string line(const std::string& out, const std::string& label);
// Lines of `err` that start with "Error:".
std::vector<std::string> errorLines(const std::string& err);

}  // namespace faulttest
