#pragma once
// Running shell commands from a test: the tools a test drives (epubcheck, pandoc, iconv, ...).
#include <string>

namespace testsupport {

struct CommandResult {
    int status;
    std::string output;  // standard output and standard error together
};

// Runs a shell command; status -1 when it could not be run or did not exit.
CommandResult runCommand(const std::string& command);
// Whether a check command (such as "command -v pandoc") succeeds.
bool haveCommand(const std::string& check);

}  // namespace testsupport
