#include "kernel/Kernel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace sim {

struct Worker {
  std::thread thread;
  std::binary_semaphore go{0};
  std::function<void()> job;
  bool exit = false;
};

namespace {
Kernel* gCurrent = nullptr;
thread_local Worker* tlsWorker = nullptr;
// The shutdown drain lets parked jobs finish for at most this much virtual time.
constexpr Nanos kDrainLimit = 600 * kNanosPerSecond;
}  // namespace

namespace {
// The bound as a double, below which every product converts exactly into 64 bits.
constexpr double kLongestDelaySeconds = static_cast<double>(kLongestDelay) / 1e9;
}  // namespace

Nanos SecondsToNanosTruncated(double seconds) {
  if (!std::isfinite(seconds) || seconds <= 0) return 0;
  if (seconds >= kLongestDelaySeconds) return kLongestDelay;
  return static_cast<Nanos>(seconds * 1e9);
}

Nanos SecondsToNanos(double seconds) {
  if (!std::isfinite(seconds) || seconds <= 0) return 0;
  if (seconds >= kLongestDelaySeconds) return kLongestDelay;
  return static_cast<Nanos>(std::llround(seconds * 1e9));
}

Kernel::Kernel(std::uint64_t seed)
    : mainThread_(std::this_thread::get_id()), seed_(seed), random_(seed) {
  if (gCurrent) {
    std::fprintf(stderr, "sim: a second kernel was created while one exists\n");
    std::abort();
  }
  gCurrent = this;
}

Kernel::~Kernel() {
  shutdown();
  gCurrent = nullptr;
}

Kernel& Kernel::current() {
  if (!gCurrent) {
    std::fprintf(stderr, "sim: a platform facility was used with no simulated machine running\n");
    std::abort();
  }
  return *gCurrent;
}

bool Kernel::exists() {
  return gCurrent != nullptr;
}

double Kernel::referenceSeconds() const {
  return kStartReferenceSeconds + static_cast<double>(now_) / 1e9;
}

double Kernel::mediaSeconds() const {
  return kStartMediaSeconds + static_cast<double>(now_) / 1e9;
}

void Kernel::push(std::vector<Item>& heap, Item item) {
  std::lock_guard lock(queueMutex_);
  item.seq = seq_++;
  heap.push_back(std::move(item));
  std::push_heap(heap.begin(), heap.end(), Later{});
}

Kernel::Item Kernel::pop(std::vector<Item>& heap) {
  std::lock_guard lock(queueMutex_);
  std::pop_heap(heap.begin(), heap.end(), Later{});
  Item item = std::move(heap.back());
  heap.pop_back();
  return item;
}

void Kernel::atMain(Nanos when, std::function<void()> block,
                    std::shared_ptr<std::atomic<bool>> cancelled) {
  Item item(std::max(when, now_), std::move(block));
  item.cancelled = std::move(cancelled);
  push(main_, std::move(item));
}

void Kernel::startJob(std::function<void()> job) {
  Item item(now_, std::move(job));
  item.job = true;
  push(background_, std::move(item));
}

void Kernel::atWorld(Nanos when, std::function<void()> change) {
  push(background_, Item(std::max(when, now_), std::move(change)));
}

void Kernel::runItem(Item& item) {
  now_ = std::max(now_, item.time);
  ++itemsRun_;
  if (item.cancelled && item.cancelled->load()) return;
  if (item.job || item.resume) {
    runOnWorker(item);
  } else if (item.block) {
    item.block();
  }
}

void Kernel::runOnWorker(Item& item) {
  Worker* w = item.resume;
  if (!w) {
    if (idleWorkers_.empty()) {
      auto fresh = std::make_unique<Worker>();
      Worker* raw = fresh.get();
      workers_.push_back(std::move(fresh));
      raw->thread = std::thread([this, raw] { workerLoop(raw); });
      w = raw;
    } else {
      w = idleWorkers_.back();
      idleWorkers_.pop_back();
    }
    w->job = std::move(item.block);
  }
  // Hand the baton to the worker and wait until it yields or finishes.
  w->go.release();
  back_.acquire();
}

void Kernel::workerLoop(Worker* w) {
  tlsWorker = w;
  for (;;) {
    w->go.acquire();
    if (w->exit) return;
    try {
      w->job();
    } catch (const KernelShutdown&) {
    }
    w->job = nullptr;
    idleWorkers_.push_back(w);
    back_.release();
  }
}

void Kernel::parkCurrentWorker() {
  Worker* w = tlsWorker;
  back_.release();
  w->go.acquire();
  if (shuttingDown_) throw KernelShutdown{};
}

bool Kernel::stepBackground(Nanos limit) {
  if (background_.empty() || background_.front().time > limit) return false;
  Item item = pop(background_);
  runItem(item);
  return true;
}

void Kernel::spend(Nanos cost) {
  if (cost < 0) cost = 0;
  if (tlsWorker) {
    Item item(now_ + cost, nullptr);
    item.resume = tlsWorker;
    push(background_, std::move(item));
    parkCurrentWorker();
    return;
  }
  Nanos target = now_ + cost;
  while (stepBackground(target)) {
  }
  now_ = std::max(now_, target);
}

void Kernel::wait(const std::shared_ptr<Signal>& signal) {
  if (signal->fired_) return;
  if (tlsWorker) {
    signal->waiters_.push_back(tlsWorker);
    parkCurrentWorker();
    return;
  }
  while (!signal->fired_) {
    if (!stepBackground(INT64_MAX)) {
      std::fprintf(stderr, "sim: the main thread waits for something that can never happen\n");
      std::abort();
    }
  }
}

void Kernel::fire(const std::shared_ptr<Signal>& signal) {
  if (signal->fired_) return;
  signal->fired_ = true;
  for (Worker* w : signal->waiters_) {
    Item item(now_, nullptr);
    item.resume = w;
    push(background_, std::move(item));
  }
  signal->waiters_.clear();
}

bool Kernel::idle() const {
  return main_.empty() && background_.empty();
}

void Kernel::runUntil(Nanos until) {
  while (!stopped_) {
    bool haveMain = !main_.empty() && main_.front().time <= until;
    bool haveBackground = !background_.empty() && background_.front().time <= until;
    if (!haveMain && !haveBackground) break;
    bool takeMain = haveMain && (!haveBackground || !Later{}(main_.front(), background_.front()));
    Item item = pop(takeMain ? main_ : background_);
    runItem(item);
    if (takeMain && afterMainItem) afterMainItem();
  }
  if (!stopped_) now_ = std::max(now_, until);
}

bool Kernel::runUntilIdle(Nanos limit) {
  while (!stopped_ && !idle()) {
    Nanos next = INT64_MAX;
    if (!main_.empty()) next = main_.front().time;
    if (!background_.empty()) next = std::min(next, background_.front().time);
    if (next > limit) return false;
    runUntil(next);
  }
  return idle();
}

void Kernel::shutdown() {
  if (shuttingDown_) return;
  stopped_ = true;
  // Let parked jobs and pending world changes finish, ignoring main-thread work.
  Nanos limit = now_ + kDrainLimit;
  while (stepBackground(limit)) {
  }
  // Unwind whatever is still parked, then end every thread.
  shuttingDown_ = true;
  for (auto& w : workers_) {
    bool isIdle =
        std::find(idleWorkers_.begin(), idleWorkers_.end(), w.get()) != idleWorkers_.end();
    if (!isIdle) {
      w->go.release();
      back_.acquire();
    }
  }
  for (auto& w : workers_) {
    w->exit = true;
    w->go.release();
    w->thread.join();
  }
  workers_.clear();
  idleWorkers_.clear();
  main_.clear();
  background_.clear();
}

}  // namespace sim
