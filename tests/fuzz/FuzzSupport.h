#pragma once
// Small helpers shared by the fuzz targets.
#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzzsupport {

// Parts of one input. An input holding kSeparator is two documents (or archives), the bytes
// before and after its first occurrence; any other input is one, and `second` is empty.
struct Split {
    std::string first;
    std::string second;
    bool split = false;
};
inline constexpr const char* kSeparator = "\n--next-input--\n";
Split splitInput(const std::uint8_t* data, std::size_t size);

// A folder of the target's own inside $TMPDIR, made on first use and removed at exit. Every
// file a target writes goes there, so that anything else found in $TMPDIR was left behind by
// the code under test.
const std::string& scratchFolder();

void writeBytes(const std::string& path, const std::string& bytes);
std::string readBytes(const std::string& path);
// Removes everything inside the scratch folder, keeping the folder.
void emptyScratchFolder();

// Aborts with `what` (the crash that makes the fuzzer keep the input) when $TMPDIR holds
// anything besides the scratch folder.
void requireNothingLeftInTemp(const char* what);

// Prints the message and aborts: a broken promise of the code under test.
[[noreturn]] void fail(const std::string& message);

}  // namespace fuzzsupport
