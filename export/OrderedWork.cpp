// Jobs made ahead on worker threads and used one after the other, in order, on the caller's.
#include "export/OrderedWork.h"

#include <chrono>
#include <system_error>
#include <utility>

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
      firstFailed_(weights_.size()) {
    try {
        for (unsigned i = 0; i < workers && weights_.size() > 0; ++i) workers_.push_back(platform::startQuietThread([this] { work(); }));
    } catch (const std::system_error&) {
        // Fewer workers, or none: the jobs then run on the caller's thread as it waits for them.
    }
}

OrderedWork::~OrderedWork() { stop(); }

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
        bool done = false;
        try {
            done = job_(index, stopped);
        } catch (...) {
            // A job keeps its own reason; one that raises has failed all the same.
        }
        lock.lock();
        states_[index] = done ? State::Done : State::Failed;
        if (!done && index < firstFailed_) firstFailed_ = index;
        done_.notify_one();
    }
}

OrderedWork::Outcome OrderedWork::wait(std::size_t index, const std::function<bool()>& cancelled) {
    if (workers_.empty()) {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            if (index > firstFailed_) return Outcome::Failed;
            if (states_[index] == State::Done) return Outcome::Done;
            if (states_[index] == State::Failed) return Outcome::Failed;
            states_[index] = State::Running;
            held_ += weights_[index];
        }
        bool done = false;
        try {
            done = job_(index, cancelled);
        } catch (...) {
        }
        // What stopped the job may have been the cancel; it is asked once more to tell.
        if (!done && cancelled && cancelled()) return Outcome::Cancelled;
        const std::lock_guard<std::mutex> lock(mutex_);
        states_[index] = done ? State::Done : State::Failed;
        if (!done && index < firstFailed_) firstFailed_ = index;
        return done ? Outcome::Done : Outcome::Failed;
    }
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        if (states_[index] == State::Done) return Outcome::Done;
        if (states_[index] == State::Failed || (index > firstFailed_ && states_[firstFailed_] == State::Failed))
            return Outcome::Failed;
        done_.wait_for(lock, kPollInterval);
        if (states_[index] == State::Done || states_[index] == State::Failed) continue;
        lock.unlock();
        const bool stop = cancelled && cancelled();
        if (stop) {
            this->stop();
            return Outcome::Cancelled;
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
