#pragma once
// Records for the host's shared logger. Every record names the source file and line that the
// host's log readers know, so the numbers are fixed here, once.
#include <string>

namespace hostlog {

// The source every record names.
inline constexpr char kSourceFile[] = "OutputStuff";
// The lines of the error record without and with a quoted detail, and of the cancellation record.
inline constexpr int kErrorLine = 62;
inline constexpr int kErrorWithDetailLine = 69;
inline constexpr int kCancelLine = 291;

// Logs `text` at level ERROR, when the logger takes that level. Never raises.
void error(const std::string& text, int line);
// Logs `text` at level DEBUG, when the logger takes that level. Never raises.
void debug(const std::string& text, int line);

}  // namespace hostlog
