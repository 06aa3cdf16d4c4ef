// Throughput of the simulator's kernel: main-queue blocks, the background baton and
// long runs of a repeating timer.
#include <benchmark/benchmark.h>

#include "kernel/Kernel.h"
#include "platform/Dispatch.h"

namespace {

// Blocks per second through the main queue (items_per_second in the report).
void BM_MainQueueBlocks(benchmark::State& state) {
  sim::Kernel k;
  std::int64_t ran = 0;
  const int batch = 10000;
  for (auto _ : state) {
    for (int i = 0; i < batch; ++i)
      DispatchMainAsync([&ran] { ++ran; });
    k.runUntil(k.now());
  }
  benchmark::DoNotOptimize(ran);
  state.SetItemsProcessed(state.iterations() * batch);
}
BENCHMARK(BM_MainQueueBlocks);

// One round trip of a background job that yields (takes virtual time) and resumes:
// main thread -> worker -> main thread -> worker. Reported per yield.
void BM_BackgroundYieldRoundTrip(benchmark::State& state) {
  sim::Kernel k;
  bool stop = false;
  std::int64_t yields = 0;
  DispatchGlobalAsync(DispatchQoS::UserInitiated, [&] {
    while (!stop) {
      ThreadSleep(0.000001);
      ++yields;
    }
  });
  k.runUntil(k.now());  // the job has started and parked once
  for (auto _ : state) {
    k.runUntil(k.now() + 1000);  // exactly one resumption
  }
  stop = true;
  k.runUntil(k.now() + 1000);
  benchmark::DoNotOptimize(yields);
}
BENCHMARK(BM_BackgroundYieldRoundTrip)->Repetitions(5)->ReportAggregatesOnly(true);

// One virtual hour of a 1 s repeating timer.
void BM_VirtualHourOfOneSecondTimer(benchmark::State& state) {
  for (auto _ : state) {
    sim::Kernel k;
    int fires = 0;
    auto t = NSTimer::scheduledTimer(1.0, true, [&fires](NSTimer&) { ++fires; });
    k.runUntil(3600 * sim::kNanosPerSecond);
    t->invalidate();
    if (fires != 3600) state.SkipWithError("wrong number of fires");
  }
}
BENCHMARK(BM_VirtualHourOfOneSecondTimer)->Unit(benchmark::kMillisecond);

}  // namespace
