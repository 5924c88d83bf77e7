// Waiting for ordered work: the reason of a job that failed, and a cancel, reach the caller in
// the order of the jobs, with workers and without.
#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <functional>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "Throws.h"
#include "core/epubExceptions.h"
#include "export/OrderedWork.h"

namespace {

using epub::OrderedWork;

constexpr std::size_t kJobs = 6;
constexpr std::size_t kFailing = 3;
const std::function<bool()> kNeverCancelled;

// Job kFailing fails as `how` says; the others are done.
enum class Failing { Raises, Stops };

OrderedWork::Job failingJob(Failing how, std::atomic<std::size_t>& done) {
    return [how, &done](std::size_t index, const std::function<bool()>&) {
        if (index != kFailing) {
            ++done;
            return true;
        }
        if (how == Failing::Raises) throw epub::epubCantWriteFile(u"the failing job");
        return false;
    };
}

TEST(OrderedWork, TheFirstJobNotDoneEndsTheWaitWithItsReason) {
    struct Case {
        Failing how;
        const char* message;
    };
    const Case cases[] = {{Failing::Raises, "the failing job"}, {Failing::Stops, "Export cancelled"}};
    for (const unsigned workers : {0u, 3u})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(workers) + " workers, " + c.message);
            std::atomic<std::size_t> done{0};
            const auto runAll = [&] { OrderedWork::runAll(kJobs, failingJob(c.how, done), workers, kNeverCancelled); };
            if (c.how == Failing::Raises)
                EXPECT_TRUE(testsupport::throwsWith<epub::epubCantWriteFile>(runAll, c.message));
            else
                EXPECT_TRUE(testsupport::throwsWith<epub::epubCancel>(runAll, c.message));
            EXPECT_GE(done.load(), kFailing);

            // Waited for one by one: those before are done, and those after raise the same.
            OrderedWork work(std::vector<std::uint64_t>(kJobs, 0), failingJob(c.how, done), workers, {kJobs, 0});
            for (std::size_t index = 0; index < kFailing; ++index) EXPECT_NO_THROW(work.wait(index, kNeverCancelled));
            for (std::size_t index = kFailing; index < kJobs; ++index) {
                const auto wait = [&] { work.wait(index, kNeverCancelled); };
                if (c.how == Failing::Raises)
                    EXPECT_TRUE(testsupport::throwsWith<epub::epubCantWriteFile>(wait, c.message)) << index;
                else
                    EXPECT_TRUE(testsupport::throwsWith<epub::epubCancel>(wait, c.message)) << index;
            }
        }
}

TEST(OrderedWork, ACancelStopsAJobThatRunsUntilStopped) {
    for (const unsigned workers : {0u, 3u}) {
        SCOPED_TRACE(std::to_string(workers) + " workers");
        std::atomic<bool> cancel{false};
        const OrderedWork::Job untilStopped = [&cancel](std::size_t, const std::function<bool()>& stopped) {
            // Without workers `stopped` is the caller's cancel; it is asked for the first time here.
            cancel = true;
            while (!stopped()) std::this_thread::yield();
            return false;
        };
        const std::function<bool()> cancelled = [&cancel] { return cancel.load(); };
        EXPECT_TRUE(testsupport::throwsWith<epub::epubCancel>(
            [&] { OrderedWork::runAll(2, untilStopped, workers, cancelled); }, "Export cancelled"));
    }
}

}  // namespace
