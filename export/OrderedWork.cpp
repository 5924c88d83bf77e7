// Jobs made ahead on worker threads and used one after the other, in order, on the caller's.
#include "export/OrderedWork.h"

#include <chrono>
#include <limits>
#include <system_error>
#include <utility>

#include "core/epubExceptions.h"
#include "platform/QuietThread.h"

namespace epub {

namespace {

// A tenth of the longest a cancel may wait.
constexpr std::chrono::milliseconds kPollInterval{10};

}  // namespace

OrderedWork::OrderedWork(std::vector<std::uint64_t> weights, Job job, unsigned workers, Limits limits)
    : weights_(std::move(weights)),
      job_(std::move(job)),
      limits_(limits),
      states_(weights_.size(), State::Waiting),
      reasons_(weights_.size()),
      firstFailed_(weights_.size()) {
    try {
        for (unsigned i = 0; i < workers && weights_.size() > 0; ++i) workers_.push_back(platform::startQuietThread([this] { work(); }));
    } catch (const std::system_error&) {
        // Fewer workers, or none: the jobs then run on the caller's thread as it waits for them.
    }
}

OrderedWork::~OrderedWork() { stop(); }

void OrderedWork::runAll(std::size_t count, Job job, unsigned workers, const std::function<bool()>& cancelled) {
    OrderedWork work(std::vector<std::uint64_t>(count, 0), std::move(job), workers,
                     {count, std::numeric_limits<std::uint64_t>::max()});
    for (std::size_t index = 0; index < count; ++index) work.wait(index, cancelled);
}

void OrderedWork::stop() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    takeable_.notify_all();
    done_.notify_all();
    for (auto& worker : workers_)
        if (worker.joinable()) worker.join();
}

bool OrderedWork::mayTake(std::size_t index) const {
    if (index >= states_.size() || index > firstFailed_) return false;
    if (index >= released_ + limits_.window) return false;
    return held_ == 0 || held_ + weights_[index] <= limits_.budget;
}

void OrderedWork::work() {
    const std::function<bool()> stopped = [this] { return stopping_.load(); };
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        takeable_.wait(lock, [this] { return stopping_ || next_ >= states_.size() || mayTake(next_); });
        if (stopping_ || next_ >= states_.size() || next_ > firstFailed_) return;
        const std::size_t index = next_++;
        held_ += weights_[index];
        states_[index] = State::Running;
        // A release can make room for several jobs; each worker that takes one wakes the next.
        if (mayTake(next_)) takeable_.notify_one();
        lock.unlock();
        const bool done = run(index, stopped);
        lock.lock();
        states_[index] = done ? State::Done : State::Failed;
        if (!done && index < firstFailed_) firstFailed_ = index;
        done_.notify_one();
    }
}

bool OrderedWork::run(std::size_t index, const std::function<bool()>& stopped) {
    try {
        return job_(index, stopped);
    } catch (...) {
        // Read only once the job's state, set under the mutex, says it failed.
        reasons_[index] = std::current_exception();
        return false;
    }
}

void OrderedWork::fail(std::size_t index) const {
    if (reasons_[index]) std::rethrow_exception(reasons_[index]);
    // A job stops only when the work was cancelled.
    throw epubCancel();
}

void OrderedWork::wait(std::size_t index, const std::function<bool()>& cancelled) {
    if (workers_.empty()) {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            if (index > firstFailed_) fail(firstFailed_);
            if (states_[index] == State::Done) return;
            if (states_[index] == State::Failed) fail(index);
            states_[index] = State::Running;
            held_ += weights_[index];
        }
        const bool done = run(index, cancelled);
        // What stopped the job may have been the cancel; it is asked once more to tell.
        if (!done && cancelled && cancelled()) throw epubCancel();
        const std::lock_guard<std::mutex> lock(mutex_);
        states_[index] = done ? State::Done : State::Failed;
        if (done) return;
        if (index < firstFailed_) firstFailed_ = index;
        fail(index);
    }
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        // A job after one that failed may have been taken before the failure: it is not used.
        if (index > firstFailed_ && states_[firstFailed_] == State::Failed) fail(firstFailed_);
        if (states_[index] == State::Done) return;
        if (states_[index] == State::Failed) fail(index);
        done_.wait_for(lock, kPollInterval);
        if (states_[index] == State::Done || states_[index] == State::Failed) continue;
        lock.unlock();
        const bool stop = cancelled && cancelled();
        if (stop) {
            this->stop();
            throw epubCancel();
        }
        lock.lock();
    }
}

void OrderedWork::release(std::size_t index) {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (index >= states_.size()) return;
        if (states_[index] != State::Waiting) held_ -= weights_[index];
        if (index + 1 > released_) released_ = index + 1;
    }
    takeable_.notify_one();
}

}  // namespace epub
