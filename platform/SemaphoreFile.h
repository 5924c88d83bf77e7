#pragma once
// A POSIX named semaphore reached through the file in which glibc's sem_open keeps it: made
// whole and exclusively, used only when it belongs to this process's user, and mapped only for
// as long as a holder of this class lives.
#include <string>

#include <semaphore.h>

namespace platform {

// Whose the file of a semaphore name is.
enum class SemaphoreOwner { Missing, Ours, Foreign };

// How making a semaphore ended.
enum class SemaphoreCreation { Created, Exists, Failed };

class SemaphoreFile {
public:
    // Maps the existing semaphore `name` (sem_open's name without the leading slash) when it is
    // this user's. Never creates it; see owner() for why it was not mapped.
    explicit SemaphoreFile(const std::string& name);
    ~SemaphoreFile();
    SemaphoreFile(const SemaphoreFile&) = delete;
    SemaphoreFile& operator=(const SemaphoreFile&) = delete;

    // The mapped semaphore; null when it is missing, another user's or cannot be mapped.
    sem_t* get() const { return sem_; }
    // Missing also when the file could not be opened for another reason than its owner.
    SemaphoreOwner owner() const { return owner_; }

    // Makes the semaphore `name` with `value` only when no file of that name exists: the
    // semaphore is written whole into a file of another name and then linked under its own, so
    // no process ever opens a half-written one. Failed leaves errno set.
    static SemaphoreCreation create(const std::string& name, unsigned value);
    // Whose the file of `name` is, without opening it.
    static SemaphoreOwner ownerOf(const std::string& name);
    // Removes the name; processes that have it mapped keep the semaphore until they unmap it.
    static void remove(const std::string& name);
    // The file of `name`: "/dev/shm/sem." + name.
    static std::string path(const std::string& name);

private:
    sem_t* sem_ = nullptr;
    SemaphoreOwner owner_ = SemaphoreOwner::Missing;
};

}  // namespace platform
