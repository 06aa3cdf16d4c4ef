// The simulator's kernel: virtual time, run loop order, background jobs and the baton.
#include "kernel/Kernel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Dispatch.h"

using sim::Kernel;
using sim::Nanos;

namespace {

// One millisecond in the kernel's unit, nanoseconds: 1500 * kMs is 1.5 s.
constexpr Nanos kMs = 1'000'000;

// Stamps a trace entry with the virtual time at the moment of the call, so it has to be called
// inside the block being traced. The division drops parts of a microsecond: 3'500'000 ns gives
// "@3500us".
std::string At(Kernel& k, const std::string& what) {
  return what + "@" + std::to_string(k.now() / 1000) + "us";
}

TEST(Kernel, ClocksStartAtTheDocumentedInstant) {
  Kernel k;
  EXPECT_DOUBLE_EQ(CFAbsoluteTimeGetCurrent(), 788950800.0);
  EXPECT_DOUBLE_EQ(CACurrentMediaTime(), 1000.0);
  // Both clocks must move by the same 1.5 s of virtual time, though they start from different
  // values.
  k.runUntil(1500 * kMs);
  EXPECT_DOUBLE_EQ(CFAbsoluteTimeGetCurrent(), 788950801.5);
  EXPECT_DOUBLE_EQ(CACurrentMediaTime(), 1001.5);
}

// Each row schedules blocks with the given delays (in order) and expects them to run
// sorted by time, ties in scheduling order.
struct OrderCase {
  const char* name;
  // In seconds; a block is known by its index in this list.
  std::vector<double> delays;
  // Those indexes in the order in which the blocks should run.
  std::vector<int> expected;
};

TEST(Kernel, DelayedBlocksRunInTimeOrderWithTiesInSchedulingOrder) {
  // In the tie row, blocks 1 and 3 are due at 1 ms and blocks 0 and 2 at 2 ms, which gives 1, 3,
  // 0, 2. A delay of -1 counts as zero and does not jump the queue. In the last row 1.4 ns is cut
  // to 1 ns, so block 0 ties with block 1 and keeps its place.
  const std::vector<OrderCase> cases = {
      {"already sorted", {0.001, 0.002, 0.003}, {0, 1, 2}},
      {"reversed", {0.003, 0.002, 0.001}, {2, 1, 0}},
      {"ties keep scheduling order", {0.002, 0.001, 0.002, 0.001}, {1, 3, 0, 2}},
      {"zero delay behaves like async", {0.0, 0.0, -1.0}, {0, 1, 2}},
      {"sub-nanosecond differences truncate to a tie", {1e-9 + 4e-10, 1e-9}, {0, 1}},
  };
  for (const auto& c : cases) {
    Kernel k;
    std::vector<int> ran;
    for (std::size_t i = 0; i < c.delays.size(); ++i)
      DispatchMainAfter(c.delays[i], [&ran, i] { ran.push_back(static_cast<int>(i)); });
    k.runUntil(10 * kMs);
    EXPECT_EQ(ran, c.expected) << c.name;
  }
}

TEST(Kernel, DelaysAreTruncatedToWholeNanoseconds) {
  Kernel k;
  Nanos at = -1;
  // 1.9 ns becomes 1 ns; rounding would give 2.
  DispatchMainAfter(0.0000000019, [&] { at = k.now(); });
  k.runUntil(kMs);
  EXPECT_EQ(at, 1);
  // 0.06 has no exact binary form, yet the conversion must not come out one nanosecond short.
  EXPECT_EQ(sim::SecondsToNanosTruncated(0.06), 60 * kMs);
}

TEST(Kernel, TimersAndBlocksInterleaveByTime) {
  Kernel k;
  std::vector<std::string> ran;
  auto repeating =
      NSTimer::scheduledTimer(0.010, true, [&](NSTimer&) { ran.push_back(At(k, "tick")); });
  auto once =
      NSTimer::scheduledTimer(0.015, false, [&](NSTimer&) { ran.push_back(At(k, "once")); });
  // Due at 20 ms like the second tick, but scheduled first (the tick is scheduled
  // when the first one fires), so it runs first.
  DispatchMainAfter(0.020, [&] { ran.push_back(At(k, "block")); });
  // The end time is included: the tick due at exactly 30 ms still runs.
  k.runUntil(30 * kMs);
  EXPECT_EQ(ran, (std::vector<std::string>{"tick@10000us", "once@15000us", "block@20000us",
                                           "tick@20000us", "tick@30000us"}));
  // A one-shot timer becomes invalid by firing, while the repeating one stays valid until it is
  // stopped.
  EXPECT_FALSE(once->isValid());
  EXPECT_TRUE(repeating->isValid());
}

TEST(Kernel, InvalidatedTimersAndCancelledTasksNeverRun) {
  Kernel k;
  int timerFires = 0, cancelledRuns = 0, keptRuns = 0, selfStoppingFires = 0;
  auto timer = NSTimer::scheduledTimer(0.010, true, [&](NSTimer&) { ++timerFires; });
  // Stops itself from inside its own callback at 8 ms, so the firing due at 12 ms must not come.
  auto selfStopping = NSTimer::scheduledTimer(0.004, true, [&](NSTimer& t) {
    if (++selfStoppingFires == 2) t.invalidate();
  });
  auto cancelled = std::make_shared<DispatchWorkItem>([&] { ++cancelledRuns; });
  auto kept = std::make_shared<DispatchWorkItem>([&] { ++keptRuns; });
  DispatchMainAfter(0.005, cancelled);
  DispatchMainAfter(0.005, kept);
  // Cancelled at 1 ms, after being scheduled but before it is due at 5 ms. The kept item, due at
  // the same moment, shows that only the cancelled one is dropped.
  DispatchMainAfter(0.001, [&] { cancelled->cancel(); });
  DispatchMainAfter(0.025, [&] { timer->invalidate(); });
  k.runUntil(100 * kMs);
  EXPECT_EQ(timerFires, 2);  // 10 and 20 ms, then invalidated at 25
  EXPECT_EQ(cancelledRuns, 0);
  EXPECT_EQ(keptRuns, 1);
  EXPECT_EQ(selfStoppingFires, 2);
  EXPECT_FALSE(selfStopping->isValid());
  // Invalidated timers and cancelled items must not count as pending work.
  EXPECT_TRUE(k.idle());
}

// A 120th of a second is 8'333'333.33 ns. Adding a truncated interval 120 times would end at
// 999'999'960 ns, 40 ns early, so the last firing is required to fall on the full second exactly.
TEST(Kernel, ARepeatingTimerDoesNotDrift) {
  Kernel k;
  std::vector<Nanos> fires;
  auto t = NSTimer::scheduledTimer(1.0 / 120.0, true, [&](NSTimer&) { fires.push_back(k.now()); });
  k.runUntil(sim::kNanosPerSecond);
  ASSERT_EQ(fires.size(), 120u);
  EXPECT_EQ(fires.back(), sim::kNanosPerSecond);
  t->invalidate();
}

// A background job doing ten 1 ms reads and a main timer at 3.5 ms.
std::vector<std::string> InterleavedRun() {
  Kernel k;
  std::vector<std::string> trace;
  // The job holds references to locals of this function, which is fine as it ends at 10 ms and the
  // run below lasts until 20 ms.
  DispatchGlobalAsync(DispatchQoS::UserInitiated, [&] {
    for (int i = 0; i < 10; ++i) {
      trace.push_back(At(k, "read" + std::to_string(i)));
      // Gives up the job's turn for 1 ms of virtual time, which lets the main timer at 3.5 ms run
      // between read3 and read4.
      ThreadSleep(0.001);
    }
    trace.push_back(At(k, "job done"));
    DispatchMainAsync([&] { trace.push_back(At(k, "result on main")); });
  });
  auto timer = NSTimer::scheduledTimer(0.0035, false, [&](NSTimer&) {
    EXPECT_TRUE(IsMainThread());
    trace.push_back(At(k, "timer"));
  });
  k.runUntil(20 * kMs);
  return trace;
}

TEST(Kernel, BackgroundReadsInterleaveWithAMainTimerTheSameWayEveryRun) {
  std::vector<std::string> first = InterleavedRun();
  const std::vector<std::string> expected = {
      "read0@0us",    "read1@1000us",     "read2@2000us",          "read3@3000us", "timer@3500us",
      "read4@4000us", "read5@5000us",     "read6@6000us",          "read7@7000us", "read8@8000us",
      "read9@9000us", "job done@10000us", "result on main@10000us"};
  EXPECT_EQ(first, expected);
  // Repeated runs would show up an order that depended on how the real threads happen to be
  // scheduled.
  for (int run = 0; run < 5; ++run)
    EXPECT_EQ(InterleavedRun(), first);
}

TEST(Kernel, ACostlyMainCallLetsDueBackgroundWorkRunButNoOtherMainWork) {
  Kernel k;
  std::vector<std::string> trace;
  DispatchGlobalAsync(DispatchQoS::Utility, [&] {
    ThreadSleep(0.002);
    trace.push_back(At(k, "background"));
    ThreadSleep(0.010);  // due after the costly call has ended
    trace.push_back(At(k, "background late"));
  });
  DispatchMainAfter(0.001, [&] {
    trace.push_back(At(k, "costly call begins"));
    // Moves the clock from 1 ms to 6 ms while this block still occupies the main thread. The
    // background job due at 2 ms runs meanwhile; the main block due at 3 ms has to wait until 6
    // ms.
    k.spend(5 * kMs);  // an accessibility read on the main thread, say
    trace.push_back(At(k, "costly call ends"));
  });
  DispatchMainAfter(0.003, [&] { trace.push_back(At(k, "other main work")); });
  k.runUntil(50 * kMs);
  EXPECT_EQ(trace, (std::vector<std::string>{"costly call begins@1000us", "background@2000us",
                                             "costly call ends@6000us", "other main work@6000us",
                                             "background late@12000us"}));
}

TEST(Kernel, AJobWaitsForASignalFiredByTheMainThread) {
  Kernel k;
  auto exited = std::make_shared<sim::Signal>();
  std::vector<std::string> trace;
  DispatchGlobalAsync(DispatchQoS::UserInitiated, [&] {
    // Parks the job without a time limit; it resumes at 7 ms, the same virtual instant at which
    // the main thread fires the signal.
    k.wait(exited);
    trace.push_back(At(k, "job resumed"));
  });
  DispatchMainAfter(0.007, [&] {
    trace.push_back(At(k, "fire"));
    k.fire(exited);
  });
  // The main thread waits too, for a world change that fires it at 9 ms.
  auto second = std::make_shared<sim::Signal>();
  DispatchMainAfter(0.008, [&] {
    // Must be set up before the wait, and as a world change: the main thread is parked from 8 ms
    // to 9 ms, so a block queued on it could not fire the signal.
    k.atWorld(k.now() + kMs, [&] { k.fire(second); });
    k.wait(second);
    trace.push_back(At(k, "main resumed"));
  });
  k.runUntil(20 * kMs);
  EXPECT_EQ(trace,
            (std::vector<std::string>{"fire@7000us", "job resumed@7000us", "main resumed@9000us"}));
}

// All random draws happen in this loop, before the kernel runs, so they do not depend on the order
// in which the work later executes.
std::vector<std::string> SeededRun(std::uint64_t seed) {
  Kernel k(seed);
  std::vector<std::string> trace;
  for (int i = 0; i < 20; ++i) {
    double delay = k.randomUnit() * 0.05;
    bool background = k.randomBelow(2) == 1;
    if (background) {
      // The delay and index are copied because the job runs after this pass of the loop has ended;
      // the kernel and trace outlive the run and are taken by reference.
      DispatchGlobalAsync(DispatchQoS::Utility, [&, delay, i] {
        ThreadSleep(delay);
        trace.push_back(At(k, "job" + std::to_string(i)));
      });
    } else {
      DispatchMainAfter(delay, [&, i] { trace.push_back(At(k, "main" + std::to_string(i))); });
    }
  }
  // Twice the 50 ms scale of the delays, so all 20 entries are in the trace.
  k.runUntil(100 * kMs);
  return trace;
}

TEST(Kernel, TheSameSeedGivesTheSameTraceTwice) {
  auto a = SeededRun(42), b = SeededRun(42), c = SeededRun(43);
  EXPECT_EQ(a.size(), 20u);
  EXPECT_EQ(a, b);
  // Guards against a seed that is ignored, which would satisfy the equality above as well.
  EXPECT_NE(a, c);
}

// The random source's algorithms are fixed: these values are the same with every
// compiler and standard library. SplitMix64 from 0 gives its published first values.
TEST(Kernel, TheRandomSourceGivesTheSameValuesEverywhere) {
  // Each call advances this state in place, so the three calls below give successive values and
  // their order matters.
  std::uint64_t state = 0;
  EXPECT_EQ(sim::SplitMix64(state), 0xe220a8397b1dcdafull);
  EXPECT_EQ(sim::SplitMix64(state), 0x6e789e6aa1b965f4ull);
  EXPECT_EQ(sim::SplitMix64(state), 0x06c45d188009454full);

  sim::Random bits(1);
  // A braced list is evaluated from left to right, so the four draws land in sequence.
  const std::vector<std::uint64_t> first = {bits.next(), bits.next(), bits.next(), bits.next()};
  EXPECT_EQ(first, (std::vector<std::uint64_t>{0xb3f2af6d0fc710c5ull, 0x853b559647364ceaull,
                                               0x92f89756082a4514ull, 0x642e1c7bc266a3a7ull}));

  {
    // A new kernel with seed 1 starts the same sequence as bits above: the first die, 1, is the
    // remainder of 0xb3f2af6d0fc710c5 divided by 6.
    Kernel k(1);
    std::vector<std::uint64_t> dice;
    for (int i = 0; i < 8; ++i)
      dice.push_back(k.randomBelow(6));
    EXPECT_EQ(dice, (std::vector<std::uint64_t>{1, 4, 2, 5, 5, 4, 2, 3}));
  }
  {
    Kernel k(1);
    // The first raw value for seed 1 taken as a fraction of 2^64.
    EXPECT_DOUBLE_EQ(k.randomUnit(), 0.7029218331588505);
    EXPECT_DOUBLE_EQ(k.randomUnit(), 0.5204366199388569);
    // An empty range gives 0 instead of dividing by zero.
    EXPECT_EQ(k.randomBelow(0), 0u);
    EXPECT_EQ(k.randomBelow(1), 0u);
  }
  sim::Random other(42);
  EXPECT_EQ(other.next(), 0x15780b2e0c2ec716ull);
}

// A delay too long for the nanosecond clock is kept as the longest one, not wrapped
// round to the past: the block waits, and the clock runs on.
TEST(Kernel, DelaysBeyondTheClocksRangeAreAsGoodAsNever) {
  EXPECT_EQ(sim::SecondsToNanos(1.5), 1'500'000'000);
  EXPECT_EQ(sim::SecondsToNanos(-1), 0);
  // 1e12 s would be 1e21 ns, more than a signed 64-bit count can hold (about 9.2e18), so the
  // longest delay is returned instead.
  EXPECT_EQ(sim::SecondsToNanos(1e12), sim::kLongestDelay);
  EXPECT_EQ(sim::SecondsToNanosTruncated(1e12), sim::kLongestDelay);
  EXPECT_EQ(sim::SecondsToNanos(sim::kLatestSeconds), 1'000'000'000'000'000'000);
  Kernel k;
  bool ran = false, soon = false;
  // Still pending when the test ends; an overflow into the past would have made it run at once.
  DispatchMainAfter(1e12, [&] { ran = true; });
  DispatchMainAfter(1, [&] { soon = true; });
  k.runUntil(10 * sim::kNanosPerSecond);
  EXPECT_TRUE(soon);
  EXPECT_FALSE(ran);
  EXPECT_EQ(k.now(), 10 * sim::kNanosPerSecond);
}

TEST(Kernel, RunUntilIdleStopsWhenNothingIsPendingOrAtTheLimit) {
  Kernel k;
  int runs = 0;
  DispatchMainAfter(2.0, [&] { ++runs; });
  EXPECT_TRUE(k.runUntilIdle(10 * sim::kNanosPerSecond));
  EXPECT_EQ(runs, 1);
  // The clock stops at the last piece of work, 2 s, and is not moved on to the 10 s limit.
  EXPECT_EQ(k.now(), 2 * sim::kNanosPerSecond);
  // A repeating timer always has a next firing, so the kernel cannot become idle and the call must
  // return false at its limit.
  auto t = NSTimer::scheduledTimer(1.0, true, [](NSTimer&) {});
  EXPECT_FALSE(k.runUntilIdle(5 * sim::kNanosPerSecond));
  t->invalidate();
}

// Destroying the kernel has to end a job that is still waiting, without hanging and without
// letting it go on to the statement after the wait.
TEST(Kernel, ParkedJobsAreUnwoundWhenTheMachineStops) {
  bool finished = false;
  {
    Kernel k;
    auto never = std::make_shared<sim::Signal>();
    DispatchGlobalAsync(DispatchQoS::Utility, [&] {
      k.wait(never);
      finished = true;
    });
    // Lets the job start and reach its wait; otherwise there would be no parked job to unwind.
    k.runUntil(kMs);
  }
  EXPECT_FALSE(finished);
}

TEST(KernelDeathTest, MainThreadOnlyFacilitiesStopTheProgramOffTheMainThread) {
  // The child process runs the test again from its start instead of carrying on from a bare fork,
  // which is unreliable once a process has several threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The kernel is built inside the statement, so it and its background job exist only in the child
  // that dies.
  EXPECT_DEATH(
      {
        Kernel k;
        DispatchGlobalAsync(DispatchQoS::Utility, [] { RequireMainThread("NSView.setFrame"); });
        k.runUntil(kMs);
      },
      "NSView.setFrame may only be used on the main thread");
}

}  // namespace
