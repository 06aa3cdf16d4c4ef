// The simulator's kernel: virtual clocks, the main run loop and the background
// queues, run deterministically.
//
// Exactly one job runs at a time. The main thread runs the scheduler; background jobs
// run as workers with stacks of their own on the same system thread, which take the
// baton from it and give it back when they finish or call something that takes time in
// the simulated world; a hand-over is a switch of stacks, not of threads. Pending work
// is kept in two heaps ordered by (virtual time, scheduling order): main-thread items
// (timers, main-queue blocks, scripted input) and background items (job starts, job
// resumptions, the world's own timed changes). The earliest item always runs next.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "kernel/Random.h"

namespace sim {

struct Worker;
struct SchedulerContext;
using Nanos = std::int64_t;

constexpr Nanos kNanosPerSecond = 1'000'000'000;
// The latest virtual time a world, a script or the command line may name, and the
// largest cost or delay they may give, in seconds (about 31 years). The clock counts
// nanoseconds in 64 bits (about 292 years), so a time and a cost up to this limit
// added together stay well inside its range.
constexpr double kLatestSeconds = 1e9;
// The longest delay the kernel keeps (about 146 years): a longer one is as good as
// never, and now plus it still fits the clock.
constexpr Nanos kLongestDelay = INT64_MAX / 2;
// Seconds to nanoseconds, truncated towards zero (as the platform's delayed calls do).
// Negative, infinite and not-a-number delays are 0; longer finite ones are
// kLongestDelay.
Nanos SecondsToNanosTruncated(double seconds);
// Seconds to nanoseconds, rounded to the nearest (timers and world costs), within the
// same bounds.
Nanos SecondsToNanos(double seconds);

// A condition a thread can wait for in virtual time: a child process ending, say.
class Signal {
 public:
  bool fired() const { return fired_; }

 private:
  friend class Kernel;
  bool fired_ = false;
  std::vector<Worker*> waiters_;
};

class Kernel {
 public:
  // The fixed instant every run starts at: 2026-01-01 09:00:00 UTC.
  static constexpr double kStartReferenceSeconds = 788950800.0;
  // The media clock at that instant.
  static constexpr double kStartMediaSeconds = 1000.0;

  explicit Kernel(std::uint64_t seed = 1);
  ~Kernel();
  Kernel(const Kernel&) = delete;
  Kernel& operator=(const Kernel&) = delete;

  // The kernel the platform functions use; exactly one exists at a time.
  static Kernel& current();
  static bool exists();

  // Virtual time since the start, and the two clocks derived from it.
  Nanos now() const { return now_; }
  double referenceSeconds() const;
  double mediaSeconds() const;

  // Main-thread work at an absolute virtual time (never earlier than now).
  // `cancelled`, when given, is checked just before the block would run.
  void atMain(Nanos when, std::function<void()> block,
              std::shared_ptr<std::atomic<bool>> cancelled = nullptr);
  void afterMain(Nanos delay, std::function<void()> block) {
    atMain(now_ + delay, std::move(block));
  }
  // A background job, started on a worker thread at the current virtual time.
  void startJob(std::function<void()> job);
  // A change of the simulated world at a virtual time; it runs on whichever thread
  // drives the scheduler and must not take time itself.
  void atWorld(Nanos when, std::function<void()> change);

  // An operation that takes `cost` of virtual time. On a worker: the job yields and
  // resumes at now + cost. On the main thread: the clock advances by `cost` and the
  // background work and world changes due meanwhile run, but no main-thread work.
  void spend(Nanos cost);
  // Waits until `signal` fires; on the main thread background work runs meanwhile.
  void wait(const std::shared_ptr<Signal>& signal);
  // Fires a signal: its waiters resume at the current virtual time.
  void fire(const std::shared_ptr<Signal>& signal);

  // Runs everything due up to `until`, then sets the clock to `until`.
  void runUntil(Nanos until);
  // Runs items one at a time, as runUntil does, until `done` says so (asked before each
  // item) or nothing is due up to `until` (the clock then set to `until`); true when
  // done. A main-thread item that waits for something the later items bring (a modal
  // loop) runs them so.
  bool runUntilDone(Nanos until, const std::function<bool()>& done);
  // Runs until nothing is pending or the clock would pass `limit`; true when idle.
  bool runUntilIdle(Nanos limit);
  // Ends the current run: the program has terminated. Pending work stays unrun.
  void stop() { stopped_ = true; }
  bool stopped() const { return stopped_; }
  bool idle() const;

  // The main thread, and not one of the background workers that run on its system
  // thread.
  bool isMainThread() const;
  // Makes the calling thread the main thread (the one that drives the scheduler).
  void adoptMainThread() { mainThread_ = std::this_thread::get_id(); }

  std::uint64_t seed() const { return seed_; }
  // The simulator's one random source, seeded with the run's seed: a whole number in
  // [0, n), and a number in [0, 1). Every random choice of the simulator comes from
  // these two, so a seed replays a run.
  std::uint64_t randomBelow(std::uint64_t n) { return random_.below(n); }
  double randomUnit() { return random_.unit(); }

  // Called after each main-thread item has run (the display lays out changed views).
  std::function<void()> afterMainItem;
  // Called before each main-thread item runs (the invariant checker looks at the
  // program's state before a background job's result arrives).
  std::function<void()> beforeMainItem;
  // Called when a background job is started, with its number (jobs are numbered from 1
  // in the order they start), on the thread that starts it.
  std::function<void(std::uint64_t job)> onJobStarted;
  // The background job that scheduled the main-thread item running now (or that ran
  // last): its number, 0 when the item did not come from a job.
  std::uint64_t mainItemFromJob() const { return mainItemFromJob_; }

  // Lets parked background jobs finish (main-thread work stays unrun) for up to
  // `shutdownDrain` virtual nanoseconds, and ends every worker thread; the destructor
  // does it too. Jobs still parked after that are unwound where they stand.
  void shutdown();
  // How long shutdown() lets background work run on (default ten minutes); a run whose
  // outputs are already taken may set 0, so nothing past its end runs.
  Nanos shutdownDrain = 600 * kNanosPerSecond;

  // Counts, for tests and benchmarks.
  std::uint64_t itemsRun() const { return itemsRun_; }
  // Workers made so far (each keeps its stack for the jobs after its own).
  std::size_t workerThreads() const { return workers_.size(); }

 private:
  // What a pending item does. Items wait in a pool; the heaps order small keys that
  // name them, so reordering a heap never moves a block.
  struct Item {
    Item() = default;
    explicit Item(std::function<void()> b) : block(std::move(b)) {}
    std::function<void()> block;  // main block, world change or job body
    Worker* resume = nullptr;     // a parked job to resume
    bool job = false;             // `block` runs on a worker
    std::uint64_t number = 0;     // a job's number
    std::uint64_t fromJob = 0;    // a main item: the job that scheduled it
    std::shared_ptr<std::atomic<bool>> cancelled;
  };
  // An item's place in the order of execution: its time, then the order it was
  // scheduled in; `slot` is where it waits in the pool.
  struct Key {
    Nanos time;
    std::uint64_t seq;
    std::uint32_t slot;
  };
  struct Later {
    bool operator()(const Key& a, const Key& b) const {
      return a.time != b.time ? a.time > b.time : a.seq > b.seq;
    }
  };

  void push(std::vector<Key>& heap, Nanos time, Item item);
  // Takes the earliest item out of `heap`, with its time.
  Item pop(std::vector<Key>& heap, Nanos* time);
  void runItem(Item& item, Nanos time);
  void runOnWorker(Item& item);
  bool stepBackground(Nanos limit);
  void parkCurrentWorker();
  // Switches from the scheduler to a worker, and back when it parks or finishes.
  void switchTo(Worker* w);
  static void workerEntry();

  // What the loop running items now would run next after a job that spends time: items
  // up to `limit` (none: a negative limit), of the main thread too when `withMain`.
  // A job whose resumption that loop would take next goes on at once instead of parking.
  struct RunningLoop {
    Nanos limit = -1;
    bool withMain = false;
  };
  // Sets the loop for as long as it runs, and puts the enclosing one back.
  class LoopScope {
   public:
    LoopScope(Kernel& k, RunningLoop loop) : kernel_(k), outer_(k.loop_) { k.loop_ = loop; }
    ~LoopScope() { kernel_.loop_ = outer_; }
    LoopScope(const LoopScope&) = delete;
    LoopScope& operator=(const LoopScope&) = delete;

   private:
    Kernel& kernel_;
    RunningLoop outer_;
  };
  // The job running now, spending time until `target`, would be resumed next.
  bool resumesNext(Nanos target);

  RunningLoop loop_;
  Nanos now_ = 0;
  std::uint64_t seq_ = 0;
  std::vector<Key> main_;
  std::vector<Key> background_;
  std::vector<Item> pool_;
  std::vector<std::uint32_t> freeSlots_;
  bool stopped_ = false;
  bool shuttingDown_ = false;
  std::thread::id mainThread_;
  std::vector<std::unique_ptr<Worker>> workers_;
  std::vector<Worker*> idleWorkers_;
  // The worker running now (none: the scheduler), and where the scheduler left off.
  Worker* running_ = nullptr;
  std::unique_ptr<SchedulerContext> scheduler_;
  std::uint64_t seed_;
  Random random_;
  std::uint64_t itemsRun_ = 0;
  std::uint64_t jobsStarted_ = 0;
  std::uint64_t mainItemFromJob_ = 0;
};

// Thrown inside a parked job when the kernel is destroyed, to unwind it.
struct KernelShutdown {};

}  // namespace sim
