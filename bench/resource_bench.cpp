// Making and dropping the resources of a book: each holds a named lock, so the cost per
// resource must not grow with the number already open (it did, through the C library's list
// of open named semaphores).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "book/epubImageResource.h"
#include "platform/CancelEvent.h"

#include <unistd.h>

namespace {

const std::u16string base = u"/nonexistent/OEBPS";

std::vector<std::unique_ptr<epub::epubImageResource>> makeResources(int count) {
    std::vector<std::unique_ptr<epub::epubImageResource>> resources;
    resources.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        resources.push_back(std::make_unique<epub::epubImageResource>(
            base, base + u"/Images/secimage" + std::u16string(1, static_cast<char16_t>(u'a' + i % 26)) + u".jpg"));
    return resources;
}

void BM_MakeAndDropResources(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        auto resources = makeResources(count);
        resources.clear();
    }
    state.SetComplexityN(count);
}

// One poll of the cancellation event, as the packing step makes per entry, with a book's
// worth of resources open.
void BM_CancelPollWithResourcesOpen(benchmark::State& state) {
    const pid_t pid = getpid();
    platform::createCancelEvent(pid);
    auto resources = makeResources(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(platform::consumeCancelEvent(pid));
    resources.clear();
    platform::removeCancelEvent(pid);
    state.SetComplexityN(state.range(0));
}

}  // namespace

BENCHMARK(BM_MakeAndDropResources)->RangeMultiplier(4)->Range(256, 4096)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_CancelPollWithResourcesOpen)->RangeMultiplier(4)->Range(256, 4096)->Complexity();

BENCHMARK_MAIN();
