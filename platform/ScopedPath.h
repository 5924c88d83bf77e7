#pragma once
// A temporary file or folder that is removed, with everything in it, when its holder goes,
// unless the work that made it was committed.
#include <string>

namespace platform {

class ScopedPath {
public:
    // Takes charge of `path`, which may not exist yet; an empty path holds nothing.
    explicit ScopedPath(std::u16string path = {}) : path_(std::move(path)) {}
    ~ScopedPath() { removeNow(); }
    ScopedPath(const ScopedPath&) = delete;
    ScopedPath& operator=(const ScopedPath&) = delete;

    const std::u16string& path() const { return path_; }
    // The path stays: it was moved into place, or belongs to someone else now.
    void commit() { path_.clear(); }
    // Removes whatever is at the path now; errors are ignored. Holds nothing afterwards.
    void removeNow() noexcept;

private:
    std::u16string path_;
};

}  // namespace platform
