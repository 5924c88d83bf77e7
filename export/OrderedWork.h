#pragma once
// Jobs made ahead on worker threads and used one after the other, in order, on the caller's.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace epub {

// Jobs 0 to n-1. Workers take them in order, each job only while it lies at most `window` jobs
// past the first one whose result is still in use, and while the weights (bytes) of the jobs
// taken and not yet released stay within `budget` (a job goes beyond it only when it is the one
// in hand); so the memory the results hold stays bounded whatever the number of jobs. The caller
// waits for each job's result in turn and releases it once used. Without workers a job runs
// when it is waited for, on the caller's thread.
//
// The workers start with the object and end with it, or with stop(); they take every signal
// blocked (platform::startQuietThread) and run nothing but the jobs.
class OrderedWork {
public:
    // Runs job `index`, asking `stopped` between pieces of long work; false when it stopped, and
    // raises the reason when the job cannot be done.
    using Job = std::function<bool(std::size_t index, const std::function<bool()>& stopped)>;
    struct Limits {
        std::size_t window;
        std::uint64_t budget;
    };

    // `weights` has one entry per job. Workers that cannot be started are done without.
    OrderedWork(std::vector<std::uint64_t> weights, Job job, unsigned workers, Limits limits);
    ~OrderedWork();
    OrderedWork(const OrderedWork&) = delete;
    OrderedWork& operator=(const OrderedWork&) = delete;

    // Jobs 0 to `count`-1 on `workers` threads, none held back by a window or a budget, waited
    // for in order: raises what wait() raises for the first that is not done.
    static void runAll(std::size_t count, Job job, unsigned workers, const std::function<bool()>& cancelled);

    // Waits until job `index` has run (running it when there are no workers), asking
    // `cancelled` every kPollInterval. Raises epubCancel when it answers true (all work stops
    // then) or when the job stopped, and the job's reason when it failed. A job after one that
    // failed is not run, or not used when it ran already: waiting for it raises as waiting for
    // that one does.
    void wait(std::size_t index, const std::function<bool()>& cancelled);
    // The result of job `index` is no longer in use: its place in the window and the budget go
    // to the jobs after it.
    void release(std::size_t index);
    // Ends the work: jobs not yet begun are not begun, those running are asked to stop, and the
    // workers are joined.
    void stop();

    std::size_t workerCount() const { return workers_.size(); }

private:
    enum class State { Waiting, Running, Done, Failed };
    void work();
    // Runs job `index` and records how it ended, under no lock; true when it was done.
    bool run(std::size_t index, const std::function<bool()>& stopped);
    [[noreturn]] void fail(std::size_t index) const;
    bool mayTake(std::size_t index) const;

    const std::vector<std::uint64_t> weights_;
    const Job job_;
    const Limits limits_;
    mutable std::mutex mutex_;
    // Workers wait for a job they may take; the caller for the job it wants. Each wakes only
    // those its change can concern: a release one worker, a job done the caller.
    std::condition_variable takeable_;
    std::condition_variable done_;
    std::vector<State> states_;
    std::vector<std::exception_ptr> reasons_;  // of the jobs that failed; none for one that stopped
    std::size_t next_ = 0;        // the next job to take
    std::size_t released_ = 0;    // jobs before this one are released
    std::size_t firstFailed_;     // the first job that failed; the count while none did
    std::uint64_t held_ = 0;      // weight of the jobs taken and not released
    std::atomic<bool> stopping_{false};  // set under the mutex, read by the jobs without it
    std::vector<std::thread> workers_;
};

}  // namespace epub
