#pragma once
// Releases a lock that was taken with tryLock() when the scope ends, by return or by exception.

namespace platform {

// `Lockable` has unlock(); the holder is made right after a successful tryLock().
template <typename Lockable>
class ScopedUnlock {
public:
    explicit ScopedUnlock(Lockable& lock) : lock_(lock) {}
    ~ScopedUnlock() { lock_.unlock(); }
    ScopedUnlock(const ScopedUnlock&) = delete;
    ScopedUnlock& operator=(const ScopedUnlock&) = delete;

private:
    Lockable& lock_;
};

}  // namespace platform
