/*
 * Starts the host program as a child process under prepared faults and collects its exit status,
 * output and peak memory. A test first calls isolate, which gives the process its own mount
 * namespace and a fresh /dev/shm, then optionally canRunUnprivileged, and then adds mounts of its
 * own. startScript forks the host, holds it until beforeStart_ has run, and finishHost waits for
 * it and reads what it wrote. Successful mounts are recorded in mounts_, which TearDown undoes in
 * reverse. reachable_ stays empty until the binds for the unprivileged user are in place, and it
 * switches path translation on.
 */
#include "FaultFixture.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <boost/filesystem.hpp>
#include <cerrno>
#include <cstring>
#include <sstream>

namespace fs = boost::filesystem;

namespace faulttest {

namespace {

const std::string kHost = testsupport::buildPath("epubhost");
const char kReachable[] = "unprivileged";

// CallBack gathers the texts the host reports, and say prints them joined by commas after the
// label and result, then starts a new list: a good close reads "close true Close:OK". Flushing
// each line keeps it in the output even if the host is killed later. The list is also cleared
// after SetMetadata, so that its texts don't show up in the first insert line. The book is dropped
// and collected before the filling is removed, so its cleanup still runs under the fault.
const char bookScript[] = R"(
local target = arg[1]
local results = {}
function CallBack(text) results[#results + 1] = text end
local function say(label, value)
  io.write(label, " ", tostring(value), " ", table.concat(results, ","), "\n")
  io.stdout:flush()
  results = {}
end
-- /dev/shm filled: each attempt opens the file anew, so a failed write leaves no error state
-- behind; the sizes halve down to one byte, so not even a part of a page is free afterwards.
local filler
local function fillShm()
  filler = "/dev/shm/filler"
  local size = 1048576
  while size >= 1 do
    local file = assert(io.open(filler, "ab"))
    file:setvbuf("no")
    local written = file:write(string.rep("x", size))
    file:close()
    if not written then size = math.floor(size / 2) end
  end
end
-- Empty files until no more names can be made.
local names = {}
local function fillNames()
  local folder = os.getenv("TMPDIR")
  while true do
    local name = folder .. "/name" .. (#names + 1)
    local file = io.open(name, "wb")
    if not file then break end
    file:close()
    names[#names + 1] = name
  end
end
local book = MakeEPub(target)
say("open", book ~= nil)
if not book then return end
-- A book without a title is not a valid book; the title is not what these runs are about.
book:SetMetadata("Title", "Faults")
results = {}
local i = 2
while i <= #arg do
  if arg[i] == "@fillshm" then
    fillShm()
    i = i + 1
  elseif arg[i] == "@fillnames" then
    fillNames()
    i = i + 1
  else
    say("insert", book:InsertImage(arg[i], arg[i + 1]))
    i = i + 2
  end
end
say("close", book:Close())
book = nil
collectgarbage("collect")
if filler then os.remove(filler) end
for _, name in ipairs(names) do os.remove(name) end
)";

// The namespace is the process's; a test program that runs many tests makes it once.
bool namespaceMade = false;

struct Account {
    uid_t uid;
    gid_t gid;
};

// An account with user id 0 is refused, since switching to it would take no rights away. The ids
// are copied out because getpwnam returns storage that a later call may overwrite.
bool unprivilegedAccount(Account& account) {
    const passwd* entry = ::getpwnam("nobody");
    if (!entry || entry->pw_uid == 0) return false;
    account = {entry->pw_uid, entry->pw_gid};
    return true;
}

// A process id of 0 or less is turned away first, because wait4 would take it as a request for
// some other child. A host killed by SIGKILL (9) gives 128 + 9 = 137; -1 means there was no status
// to fetch, and peakKilobytes is then left as it was. Linux counts ru_maxrss in kilobytes.
int exitStatus(pid_t pid, long& peakKilobytes) {
    int status = 0;
    rusage usage{};
    if (pid <= 0 || ::wait4(pid, &status, 0, &usage) != pid) return -1;
    peakKilobytes = usage.ru_maxrss;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

// Only the folder is made; the book file itself must come from the host.
void FaultTest::prepareTarget() {
    outDir_ = workDir() + "/out";
    boost::filesystem::create_directories(outDir_);
    target_ = outDir_ + "/book.epub";
}

void FaultTest::SetUp() {
    ExportTest::SetUp();
    script_ = workDir() + "/book.lua";
    testsupport::writeFile(script_, bookScript);
}

void FaultTest::TearDown() {
    // Last made, first removed: the binds made by canRunUnprivileged lie inside the private
    // /dev/shm and have to go before it. MNT_DETACH lets a mount go even while something still
    // uses it.
    for (auto it = mounts_.rbegin(); it != mounts_.rend(); ++it)
        EXPECT_EQ(::umount2(it->c_str(), MNT_DETACH), 0) << *it << ": " << std::strerror(errno);
    mounts_.clear();
    ExportTest::TearDown();
}

bool FaultTest::isolate(std::string& why) {
    // Later tests in the same process skip this step and only get a new /dev/shm, since TearDown
    // removes the mount but not the namespace.
    if (!namespaceMade) {
        if (::geteuid() != 0) {
            why = "needs root for a private mount namespace";
            return false;
        }
        // A new namespace starts as a copy whose mounts may still be shared with the original.
        // Making everything below / private keeps the mounts made here from spreading to the rest
        // of the system.
        if (::unshare(CLONE_NEWNS) != 0 || ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
            why = std::string("cannot make a private mount namespace: ") + std::strerror(errno);
            return false;
        }
        namespaceMade = true;
    }
    if (::mount("tmpfs", "/dev/shm", "tmpfs", MS_NOSUID | MS_NODEV, "size=64m,mode=1777") != 0) {
        why = std::string("cannot mount a private /dev/shm: ") + std::strerror(errno);
        return false;
    }
    // Recorded only after the mount has succeeded; otherwise TearDown would unmount a /dev/shm
    // that this test did not make.
    mounts_.push_back("/dev/shm");
    return true;
}

// Call isolate first, or the mount is made in the namespace of the whole system. Mode 1777 lets
// the unprivileged host write here too.
void FaultTest::mountTmpfs(const std::string& at, const std::string& size) {
    const std::string options = "size=" + size + ",mode=1777";
    ASSERT_EQ(::mount("tmpfs", at.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()), 0)
        << at << ": " << std::strerror(errno);
    mounts_.push_back(at);
}

void FaultTest::unmountLast() {
    ASSERT_FALSE(mounts_.empty());
    ASSERT_EQ(::umount2(mounts_.back().c_str(), MNT_DETACH), 0) << mounts_.back() << ": " << std::strerror(errno);
    // Forgotten here so that TearDown doesn't try to unmount it a second time.
    mounts_.pop_back();
}

// Linux ignores the read-only flag when a bind mount is first made, so it takes a second call to
// set it. The bind is recorded between the two, so that TearDown removes it even if the remount
// fails. Only this mount becomes read-only, not the file system beneath it.
void FaultTest::makeReadOnly(const std::string& at) {
    ASSERT_EQ(::mount(at.c_str(), at.c_str(), nullptr, MS_BIND, nullptr), 0) << at << ": " << std::strerror(errno);
    mounts_.push_back(at);
    ASSERT_EQ(::mount(nullptr, at.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr), 0)
        << at << ": " << std::strerror(errno);
}

// Needs the /dev/shm made by isolate, and works once per test: a second call would find the
// folders already there and return false.
bool FaultTest::canRunUnprivileged(std::string& why) {
    Account account;
    if (::geteuid() != 0 || !unprivilegedAccount(account)) {
        why = "needs root and the account nobody to run the host as another user";
        return false;
    }
    // The private /dev/shm is open to all and goes with the test.
    const std::string reachable = "/dev/shm/" + std::string(kReachable);
    if (::mkdir(reachable.c_str(), 0755) != 0 || ::mkdir((reachable + "/build").c_str(), 0755) != 0 ||
        ::mkdir((reachable + "/root").c_str(), 0755) != 0) {
        why = "cannot make a folder in the private /dev/shm: " + std::string(std::strerror(errno));
        return false;
    }
    bind(EPUB_BUILD_DIR, reachable + "/build");
    bind(root(), reachable + "/root");
    // A failed assertion in bind leaves only bind, so it has to be asked for here.
    if (::testing::Test::HasFatalFailure()) return false;
    // Set only now, because visible and startScript take a non-empty value to mean that both
    // folders are bound.
    reachable_ = reachable;

    const std::string probe = workDir() + "/probe.lua";
    testsupport::writeFile(probe, "assert(ePubExporter)\n");
    // A real trial run: only starting the host as nobody shows whether that user can reach the
    // program, the script and the folders. Its error output becomes part of the reason.
    const HostResult result = finishHost(startScript(probe, {}, true));
    if (result.status != 0) {
        why = "the host cannot run as nobody here: " + result.err;
        return false;
    }
    return true;
}

// With the test's folder at /tmp/t1, the path /tmp/t1/work/out becomes
// /dev/shm/unprivileged/root/work/out. The check for a slash after the prefix keeps /tmp/t10/x
// from being taken for a path inside /tmp/t1.
std::string FaultTest::visible(const std::string& path) const {
    const std::string base = root();
    if (reachable_.empty() || path.compare(0, base.size(), base) != 0 ||
        (path.size() > base.size() && path[base.size()] != '/'))
        return path;
    return reachable_ + "/root" + path.substr(base.size());
}

// Without MS_REC only the folder's own file system is bound; other mounts below `from` do not
// appear under `to`.
void FaultTest::bind(const std::string& from, const std::string& to) {
    ASSERT_EQ(::mount(from.c_str(), to.c_str(), nullptr, MS_BIND, nullptr), 0) << from << ": " << std::strerror(errno);
    mounts_.push_back(to);
}

// Relies on workDir() ending in "/work": /tmp/t1/work gives /tmp/t1.
std::string FaultTest::root() const { return workDir().substr(0, workDir().size() - std::string("/work").size()); }

// Changes the owner of the folder alone, not of what is already in it.
void FaultTest::giveAway(const std::string& folder) const {
    Account account;
    ASSERT_TRUE(unprivilegedAccount(account));
    ASSERT_EQ(::chown(folder.c_str(), account.uid, account.gid), 0) << folder << ": " << std::strerror(errno);
}

pid_t FaultTest::startHost(const std::vector<std::string>& scriptArgs, bool unprivileged) {
    return startScript(script_, scriptArgs, unprivileged);
}

pid_t FaultTest::startScript(const std::string& script, const std::vector<std::string>& scriptArgs,
                             bool unprivileged) {
    // Run unprivileged, the host is the one in the build folder as bound, and every path of the
    // test's folder is given as the host sees it. Others see the folders themselves, with any
    // mount made on them since.
    const auto seen = [&](const std::string& path) { return unprivileged ? visible(path) : path; };
    std::vector<std::string> all{unprivileged && !reachable_.empty() ? reachable_ + "/build/epubhost" : kHost,
                                 seen(script)};
    for (const auto& arg : scriptArgs) all.push_back(seen(arg));
    std::vector<char*> argv;
    // The pointers lead into the strings of `all`, so they are taken only once that list is
    // complete; adding to it later could move the strings.
    for (auto& arg : all) argv.push_back(arg.data());
    argv.push_back(nullptr);
    Account account{};
    if (unprivileged && !unprivilegedAccount(account)) return -1;
    // The output files keep their real paths because the child opens them before it gives up root.
    // The working and temporary folders are used after that, so they need the paths the
    // unprivileged user can reach.
    const std::string out = workDir() + "/stdout";
    const std::string err = workDir() + "/stderr";
    const std::string dir = seen(workDir());
    const std::string temp = seen(tempDir());

    int ready[2];
    // The pipe holds the child back until the parent is ready. O_CLOEXEC keeps its ends out of the
    // host program.
    if (::pipe2(ready, O_CLOEXEC) != 0) return -1;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(ready[1]);
        char go = 0;
        // Blocks until the parent sends its byte. If the parent closes the pipe without sending,
        // read returns 0 and the child leaves with 126, the status for failed preparation; 127
        // means that the host could not be executed.
        if (::read(ready[0], &go, 1) != 1) ::_exit(126);
        const int outFd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int errFd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (outFd < 0 || errFd < 0 || ::dup2(outFd, 1) < 0 || ::dup2(errFd, 2) < 0) ::_exit(126);
        // The order matters: after setuid the process no longer has the right to change its
        // groups.
        if (unprivileged &&
            (::setgroups(0, nullptr) != 0 || ::setgid(account.gid) != 0 || ::setuid(account.uid) != 0))
            ::_exit(126);
        if (::chdir(dir.c_str()) != 0 || ::setenv("TMPDIR", temp.c_str(), 1) != 0) ::_exit(126);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(ready[0]);
    // The child is still waiting, so its process id is known but the host hasn't started.
    // ForeignEventTest uses this to plant an event whose name is made from that id.
    if (pid > 0 && beforeStart_) beforeStart_(pid);
    const char go = 1;
    const bool started = ::write(ready[1], &go, 1) == 1;
    ::close(ready[1]);
    return started ? pid : -1;
}

HostResult FaultTest::finishHost(pid_t pid) const {
    HostResult result;
    // Waiting comes first, so both files are complete when read. Each start truncates the same two
    // files, so finish one host before starting the next.
    result.status = exitStatus(pid, result.peakKilobytes);
    result.out = testsupport::readFile(workDir() + "/stdout");
    result.err = testsupport::readFile(workDir() + "/stderr");
    return result;
}

// An error ends the walk quietly, so a folder that doesn't exist gives an empty list. Sorting
// makes the result comparable, as directories come in no fixed order.
std::vector<std::string> FaultTest::entries(const std::string& folder) {
    std::vector<std::string> out;
    const fs::path base(folder);
    boost::system::error_code ec;
    for (fs::recursive_directory_iterator it(base, ec), end; !ec && it != end; it.increment(ec))
        out.push_back(fs::relative(it->path(), base).string());
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<std::string> FaultTest::shmEntries() const {
    std::vector<std::string> found;
    boost::system::error_code ec;
    for (fs::directory_iterator it("/dev/shm", ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // The name is left out only when this test made that folder itself; otherwise it is
        // reported like any other entry.
        if (reachable_.empty() || name != kReachable) found.push_back(name);
    }
    std::sort(found.begin(), found.end());
    return found;
}

// The blank is part of the comparison, so the label "close" does not pick up a line such as
// "closed false".
std::vector<std::string> lines(const std::string& out, const std::string& label) {
    std::vector<std::string> found;
    std::istringstream stream(out);
    for (std::string text; std::getline(stream, text);)
        if (text.compare(0, label.size() + 1, label + " ") == 0) found.push_back(text);
    return found;
}

std::string line(const std::string& out, const std::string& label) {
    const auto found = lines(out, label);
    return found.empty() ? std::string() : found.front();
}

// Only the start of a line counts, so a log record that has other text before "Error:" is not
// included; ForeignEventTest relies on this to find one error line where the text occurs twice.
std::vector<std::string> errorLines(const std::string& err) {
    std::vector<std::string> found;
    std::istringstream lines(err);
    for (std::string text; std::getline(lines, text);)
        if (text.compare(0, 6, "Error:") == 0) found.push_back(text);
    return found;
}

}  // namespace faulttest
