// Running deeply recursive library code on a stack of its own, on the calling thread.
#include "platform/OwnStack.h"

#include <exception>
#include <memory>
#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define EPUB_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define EPUB_ADDRESS_SANITIZER 1
#endif
#endif
#ifdef EPUB_ADDRESS_SANITIZER
#include <sanitizer/common_interface_defs.h>
#endif
#if defined(__SANITIZE_THREAD__)
#define EPUB_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define EPUB_THREAD_SANITIZER 1
#endif
#endif
#ifdef EPUB_THREAD_SANITIZER
#include <sanitizer/tsan_interface.h>
#endif

namespace platform {

namespace {

// The stack's memory, with an inaccessible page below it, so that running past its end faults
// at once instead of writing over other memory.
class MappedStack {
public:
    explicit MappedStack(std::size_t size) {
        const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
        size_ = (size + page - 1) / page * page + page;
        void* memory = ::mmap(nullptr, size_, PROT_READ | PROT_WRITE,
                              MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK, -1, 0);
        if (memory == MAP_FAILED) return;
        if (::mprotect(memory, page, PROT_NONE) != 0) {
            ::munmap(memory, size_);
            return;
        }
        base_ = static_cast<char*>(memory);
        guard_ = page;
    }
    ~MappedStack() {
        if (base_) ::munmap(base_, size_);
    }
    MappedStack(const MappedStack&) = delete;
    MappedStack& operator=(const MappedStack&) = delete;

    bool valid() const { return base_ != nullptr; }
    char* usable() const { return base_ + guard_; }
    std::size_t usableSize() const { return size_ - guard_; }

private:
    char* base_ = nullptr;
    std::size_t size_ = 0;
    std::size_t guard_ = 0;
};

// ThreadSanitizer keeps a record of each stack's calls and locks, and must run the other stack
// as a fiber of its own: otherwise it takes the switch for calls that never return. Without it
// these do nothing.
class SanitizerFiber {
public:
    SanitizerFiber() {
#ifdef EPUB_THREAD_SANITIZER
        caller_ = __tsan_get_current_fiber();
        own_ = __tsan_create_fiber(0);
#endif
    }
    ~SanitizerFiber() {
#ifdef EPUB_THREAD_SANITIZER
        __tsan_destroy_fiber(own_);
#endif
    }
    SanitizerFiber(const SanitizerFiber&) = delete;
    SanitizerFiber& operator=(const SanitizerFiber&) = delete;

    void enter() {
#ifdef EPUB_THREAD_SANITIZER
        __tsan_switch_to_fiber(own_, 0);
#endif
    }
    void leave() {
#ifdef EPUB_THREAD_SANITIZER
        __tsan_switch_to_fiber(caller_, 0);
#endif
    }

private:
    [[maybe_unused]] void* caller_ = nullptr;
    [[maybe_unused]] void* own_ = nullptr;
};

struct Job {
    const std::function<void()>* work;
    SanitizerFiber* fiber;
    std::exception_ptr failure;
    ucontext_t caller;
    const void* callerStack = nullptr;
    std::size_t callerStackSize = 0;
};

// AddressSanitizer keeps its own record of the stack the thread runs on and must be told of each
// switch: otherwise an exception thrown on the other stack is unwound against the wrong one, and
// later checks may report errors that are none. `fakeStack` is null when the stack being left is
// left for good.
void startSwitch([[maybe_unused]] void** fakeStack, [[maybe_unused]] const void* bottom,
                 [[maybe_unused]] std::size_t size) {
#ifdef EPUB_ADDRESS_SANITIZER
    __sanitizer_start_switch_fiber(fakeStack, bottom, size);
#endif
}

void finishSwitch([[maybe_unused]] void* fakeStack, [[maybe_unused]] const void** oldBottom,
                  [[maybe_unused]] std::size_t* oldSize) {
#ifdef EPUB_ADDRESS_SANITIZER
    __sanitizer_finish_switch_fiber(fakeStack, oldBottom, oldSize);
#endif
}

// makecontext passes only int arguments; the job of this thread waits here instead.
thread_local Job* currentJob = nullptr;

void runJob() {
    Job* job = currentJob;
    finishSwitch(nullptr, &job->callerStack, &job->callerStackSize);
    try {
        (*job->work)();
    } catch (...) {
        // Unwinding must not cross the switch of stacks: the exception goes back as a value.
        job->failure = std::current_exception();
    }
    startSwitch(nullptr, job->callerStack, job->callerStackSize);
    job->fiber->leave();
    // Resumed here and not by returning, which would be recorded on the caller's fiber: this
    // stack is left for good.
    ::setcontext(&job->caller);
}

// A thread keeps the last stack it mapped of at most this size for its next run: mapping,
// guarding and unmapping a stack, and faulting its first pages in, cost more than a small
// page's cleaning. What stays committed is what the deepest run touched, which the nesting
// limit of the markup bounds.
constexpr std::size_t kKeptStackLimit = 64u << 20;

// The stack of a run: the thread's kept one when it is large enough, else one mapped for it,
// which the thread keeps in place of the old one when it is small enough.
MappedStack& stackFor(std::size_t size, std::unique_ptr<MappedStack>& own) {
    thread_local std::unique_ptr<MappedStack> kept;
    // A run within a run has the kept stack in use below it.
    const bool free = currentJob == nullptr;
    if (free && kept && kept->usableSize() >= size) return *kept;
    own = std::make_unique<MappedStack>(size);
    if (free && own->valid() && own->usableSize() <= kKeptStackLimit + static_cast<std::size_t>(::sysconf(_SC_PAGESIZE))) {
        kept = std::move(own);
        return *kept;
    }
    return *own;
}

}  // namespace

void runOnOwnStack(std::size_t size, const std::function<void()>& work) {
    std::unique_ptr<MappedStack> own;
    MappedStack& stack = stackFor(size, own);
    ucontext_t context;
    if (!stack.valid() || ::getcontext(&context) != 0) {
        work();
        return;
    }
    SanitizerFiber fiber;
    Job job{&work, &fiber, nullptr, {}, nullptr, 0};
    context.uc_stack.ss_sp = stack.usable();
    context.uc_stack.ss_size = stack.usableSize();
    context.uc_link = &job.caller;
    ::makecontext(&context, runJob, 0);

    Job* outer = currentJob;
    currentJob = &job;
    void* callerFakeStack = nullptr;
    startSwitch(&callerFakeStack, stack.usable(), stack.usableSize());
    fiber.enter();
    const int switched = ::swapcontext(&job.caller, &context);
    finishSwitch(callerFakeStack, nullptr, nullptr);
    currentJob = outer;
    if (switched != 0) {
        fiber.leave();
        work();
        return;
    }
    if (job.failure) std::rethrow_exception(job.failure);
}

}  // namespace platform
