// Running shell commands from a test, with their output and exit status.
#include "Commands.h"

#include <sys/wait.h>

#include <cstdio>
#include <memory>

namespace testsupport {

CommandResult runCommand(const std::string& command) {
    CommandResult result{-1, {}};
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen((command + " 2>&1").c_str(), "r"), &::pclose);
    if (!pipe) return result;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0) result.output.append(buffer, n);
    const int status = ::pclose(pipe.release());
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

bool haveCommand(const std::string& check) { return runCommand(check + " >/dev/null").status == 0; }

}  // namespace testsupport
