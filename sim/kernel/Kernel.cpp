#include "kernel/Kernel.h"

#include <sys/mman.h>
#include <ucontext.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#include <sanitizer/common_interface_defs.h>
#endif

namespace sim {

// Background workers are coroutines: each has a stack of its own and runs on the
// scheduler's system thread when the scheduler switches to it, until it parks or
// finishes its job. Switching stacks costs far less than waking another thread, and
// the system's scheduler has no say in the order of things.
namespace {

// A worker's stack, reserved and committed page by page as it is used, with a guard
// page below it.
constexpr std::size_t kWorkerStack = std::size_t{1} << 20;
constexpr std::size_t kGuard = 4096;

#if defined(__SANITIZE_ADDRESS__)
// AddressSanitizer is told of every switch of stacks.
void StartSwitch(void** fake, const void* bottom, std::size_t size) {
  __sanitizer_start_switch_fiber(fake, bottom, size);
}
void FinishSwitch(void* fake, const void** bottom, std::size_t* size) {
  __sanitizer_finish_switch_fiber(fake, bottom, size);
}
// A worker's stack keeps the marks AddressSanitizer put around the frames that were on
// it when it was parked; the addresses of an unmapped stack come back with a later
// mapping (another worker's stack, the next session's), so a stack's marks are cleared
// when it is made and before it goes.
void ClearStackMarks(void* stack, std::size_t size) {
  __asan_unpoison_memory_region(stack, size);
}
#else
void StartSwitch(void**, const void*, std::size_t) {}
void FinishSwitch(void*, const void**, std::size_t*) {}
void ClearStackMarks(void*, std::size_t) {}
#endif

// A place to switch stacks from and to. On x86-64 a switch saves and restores only
// what a function call must keep (the callee-saved registers and the floating-point
// control words) without a system call; elsewhere it is the system's ucontext.
#if defined(__x86_64__)
extern "C" void MireloSwitchStack(void** from, void* to);
asm(R"(
  .text
  .p2align 4
  .globl MireloSwitchStack
  .type MireloSwitchStack, @function
MireloSwitchStack:
  endbr64
  pushq %rbp
  pushq %rbx
  pushq %r12
  pushq %r13
  pushq %r14
  pushq %r15
  subq $16, %rsp
  stmxcsr 8(%rsp)
  fnstcw (%rsp)
  movq %rsp, (%rdi)
  movq %rsi, %rsp
  fldcw (%rsp)
  ldmxcsr 8(%rsp)
  addq $16, %rsp
  popq %r15
  popq %r14
  popq %r13
  popq %r12
  popq %rbx
  popq %rbp
  ret
  .size MireloSwitchStack, .-MireloSwitchStack
)");

struct Context {
  void* sp = nullptr;
};

// A fresh stack whose first switch returns into `entry` (which never returns), with the
// floating-point control words of the thread that makes it.
void MakeContext(Context& c, void* stack, std::size_t size, void (*entry)()) {
  auto top =
      reinterpret_cast<std::uintptr_t>(static_cast<char*>(stack) + size) & ~std::uintptr_t{15};
  auto* slot = reinterpret_cast<std::uint64_t*>(top);
  *--slot = 0;  // where `entry` would return to
  *--slot = reinterpret_cast<std::uint64_t>(entry);
  for (int i = 0; i < 6; ++i)
    *--slot = 0;  // rbp, rbx, r12 to r15
  slot -= 2;
  std::uint32_t mxcsr = 0;
  std::uint16_t fcw = 0;
  asm volatile("stmxcsr %0" : "=m"(mxcsr));
  asm volatile("fnstcw %0" : "=m"(fcw));
  std::memcpy(reinterpret_cast<char*>(slot) + 8, &mxcsr, sizeof mxcsr);
  std::memcpy(slot, &fcw, sizeof fcw);
  c.sp = slot;
}

void SwitchContext(Context& from, Context& to) {
  MireloSwitchStack(&from.sp, to.sp);
}
#else
struct Context {
  ucontext_t context;
};

void MakeContext(Context& c, void* stack, std::size_t size, void (*entry)()) {
  getcontext(&c.context);
  c.context.uc_stack.ss_sp = stack;
  c.context.uc_stack.ss_size = size;
  c.context.uc_link = nullptr;
  makecontext(&c.context, entry, 0);
}

void SwitchContext(Context& from, Context& to) {
  swapcontext(&from.context, &to.context);
}
#endif

}  // namespace

struct Worker {
  Context context;
  void* mapping = nullptr;
  std::function<void()> job;
  std::uint64_t jobNumber = 0;  // the job it runs
  Kernel* kernel = nullptr;
  void* fakeStack = nullptr;  // AddressSanitizer's, while it is switched away

  const void* stackBottom() const { return static_cast<char*>(mapping) + kGuard; }
  ~Worker() {
    if (!mapping) return;
    ClearStackMarks(static_cast<char*>(mapping) + kGuard, kWorkerStack);
    munmap(mapping, kWorkerStack + kGuard);
  }
};

// Where the scheduler left off when it switched to a worker.
struct SchedulerContext {
  Context context;
  const void* stackBottom = nullptr;
  std::size_t stackSize = 0;
  void* fakeStack = nullptr;
};

namespace {
Kernel* gCurrent = nullptr;
// The worker whose entry runs at the next switch.
Worker* gStarting = nullptr;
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
    : mainThread_(std::this_thread::get_id()),
      scheduler_(std::make_unique<SchedulerContext>()),
      seed_(seed),
      random_(seed) {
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

bool Kernel::isMainThread() const {
  return running_ == nullptr && std::this_thread::get_id() == mainThread_;
}

double Kernel::referenceSeconds() const {
  return kStartReferenceSeconds + static_cast<double>(now_) / 1e9;
}

double Kernel::mediaSeconds() const {
  return kStartMediaSeconds + static_cast<double>(now_) / 1e9;
}

void Kernel::push(std::vector<Key>& heap, Nanos time, Item item) {
  // The queues have no lock: everything runs on the scheduler's system thread. Work
  // handed in from any other thread would be a fault of the caller, so it stops here.
  if (std::this_thread::get_id() != mainThread_) {
    std::fprintf(stderr, "sim: work was scheduled from outside the simulated machine's thread\n");
    std::abort();
  }
  std::uint32_t slot;
  if (freeSlots_.empty()) {
    slot = static_cast<std::uint32_t>(pool_.size());
    pool_.push_back(std::move(item));
  } else {
    slot = freeSlots_.back();
    freeSlots_.pop_back();
    pool_[slot] = std::move(item);
  }
  heap.push_back(Key{time, seq_++, slot});
  std::push_heap(heap.begin(), heap.end(), Later{});
}

Kernel::Item Kernel::pop(std::vector<Key>& heap, Nanos* time) {
  std::pop_heap(heap.begin(), heap.end(), Later{});
  const Key key = heap.back();
  heap.pop_back();
  // The item leaves the pool before it runs: what it schedules may grow the pool.
  Item item = std::move(pool_[key.slot]);
  freeSlots_.push_back(key.slot);
  *time = key.time;
  return item;
}

void Kernel::atMain(Nanos when, std::function<void()> block,
                    std::shared_ptr<std::atomic<bool>> cancelled) {
  Item item(std::move(block));
  item.cancelled = std::move(cancelled);
  if (running_) item.fromJob = running_->jobNumber;
  push(main_, std::max(when, now_), std::move(item));
}

void Kernel::startJob(std::function<void()> job) {
  Item item(std::move(job));
  item.job = true;
  item.number = ++jobsStarted_;
  if (onJobStarted) onJobStarted(item.number);
  push(background_, now_, std::move(item));
}

void Kernel::atWorld(Nanos when, std::function<void()> change) {
  push(background_, std::max(when, now_), Item(std::move(change)));
}

void Kernel::runItem(Item& item, Nanos time) {
  now_ = std::max(now_, time);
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
      fresh->kernel = this;
      fresh->mapping = mmap(nullptr, kWorkerStack + kGuard, PROT_READ | PROT_WRITE,
                            MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK, -1, 0);
      if (fresh->mapping == MAP_FAILED) {
        std::fprintf(stderr, "sim: no memory for a background worker's stack\n");
        std::abort();
      }
      mprotect(fresh->mapping, kGuard, PROT_NONE);
      ClearStackMarks(static_cast<char*>(fresh->mapping) + kGuard, kWorkerStack);
      MakeContext(fresh->context, static_cast<char*>(fresh->mapping) + kGuard, kWorkerStack,
                  &Kernel::workerEntry);
      w = fresh.get();
      workers_.push_back(std::move(fresh));
      gStarting = w;
    } else {
      w = idleWorkers_.back();
      idleWorkers_.pop_back();
    }
    w->job = std::move(item.block);
    w->jobNumber = item.number;
  }
  // Hand the baton to the worker until it parks or finishes.
  switchTo(w);
}

void Kernel::switchTo(Worker* w) {
  running_ = w;
  StartSwitch(&scheduler_->fakeStack, w->stackBottom(), kWorkerStack);
  SwitchContext(scheduler_->context, w->context);
  FinishSwitch(scheduler_->fakeStack, nullptr, nullptr);
  running_ = nullptr;
}

void Kernel::workerEntry() {
  Worker* w = gStarting;
  gStarting = nullptr;
  Kernel* k = w->kernel;
  FinishSwitch(nullptr, &k->scheduler_->stackBottom, &k->scheduler_->stackSize);
  for (;;) {
    try {
      w->job();
    } catch (const KernelShutdown&) {
    }
    w->job = nullptr;
    k->idleWorkers_.push_back(w);
    // Back to the scheduler; the next job of this worker resumes here.
    StartSwitch(&w->fakeStack, k->scheduler_->stackBottom, k->scheduler_->stackSize);
    SwitchContext(w->context, k->scheduler_->context);
    FinishSwitch(w->fakeStack, &k->scheduler_->stackBottom, &k->scheduler_->stackSize);
  }
}

void Kernel::parkCurrentWorker() {
  Worker* w = running_;
  StartSwitch(&w->fakeStack, scheduler_->stackBottom, scheduler_->stackSize);
  SwitchContext(w->context, scheduler_->context);
  FinishSwitch(w->fakeStack, &scheduler_->stackBottom, &scheduler_->stackSize);
  if (shuttingDown_) throw KernelShutdown{};
}

bool Kernel::stepBackground(Nanos limit) {
  if (background_.empty() || background_.front().time > limit) return false;
  Nanos time;
  Item item = pop(background_, &time);
  runItem(item, time);
  return true;
}

bool Kernel::resumesNext(Nanos target) {
  if (loop_.limit < 0 || target > loop_.limit || shuttingDown_) return false;
  if (loop_.withMain && stopped_) return false;
  // A resumption is queued after everything already due at its time.
  if (!background_.empty() && background_.front().time <= target) return false;
  if (loop_.withMain && !main_.empty() && main_.front().time <= target) return false;
  // What running its resumption would have done.
  ++seq_;
  ++itemsRun_;
  now_ = std::max(now_, target);
  return true;
}

void Kernel::spend(Nanos cost) {
  if (cost < 0) cost = 0;
  if (running_) {
    if (resumesNext(now_ + cost)) return;
    Item item;
    item.resume = running_;
    push(background_, now_ + cost, std::move(item));
    parkCurrentWorker();
    return;
  }
  Nanos target = now_ + cost;
  LoopScope scope(*this, {target, false});
  while (stepBackground(target)) {
  }
  now_ = std::max(now_, target);
}

void Kernel::wait(const std::shared_ptr<Signal>& signal) {
  if (signal->fired_) return;
  if (running_) {
    signal->waiters_.push_back(running_);
    parkCurrentWorker();
    return;
  }
  // The wait ends as soon as the signal fires, maybe with the job that fired it parked.
  LoopScope scope(*this, {});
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
    Item item;
    item.resume = w;
    push(background_, now_, std::move(item));
  }
  signal->waiters_.clear();
}

bool Kernel::idle() const {
  return main_.empty() && background_.empty();
}

void Kernel::runUntil(Nanos until) {
  runUntilDone(until, nullptr);
}

bool Kernel::runUntilDone(Nanos until, const std::function<bool()>& done) {
  LoopScope scope(*this, {until, true});
  while (!stopped_) {
    if (done && done()) return true;
    bool haveMain = !main_.empty() && main_.front().time <= until;
    bool haveBackground = !background_.empty() && background_.front().time <= until;
    if (!haveMain && !haveBackground) break;
    bool takeMain = haveMain && (!haveBackground || !Later{}(main_.front(), background_.front()));
    Nanos time;
    Item item = pop(takeMain ? main_ : background_, &time);
    if (takeMain) {
      mainItemFromJob_ = item.fromJob;
      if (beforeMainItem) beforeMainItem();
    }
    runItem(item, time);
    if (takeMain && afterMainItem) afterMainItem();
  }
  if (done && done()) return true;
  if (!stopped_) now_ = std::max(now_, until);
  return false;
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
  Nanos limit = now_ + shutdownDrain;
  LoopScope scope(*this, {});
  while (stepBackground(limit)) {
  }
  // Unwind whatever is still parked; the workers then sit idle and their stacks go.
  shuttingDown_ = true;
  for (auto& w : workers_) {
    bool isIdle =
        std::find(idleWorkers_.begin(), idleWorkers_.end(), w.get()) != idleWorkers_.end();
    if (!isIdle) switchTo(w.get());
  }
  workers_.clear();
  idleWorkers_.clear();
  main_.clear();
  background_.clear();
  pool_.clear();
  freeSlots_.clear();
}

}  // namespace sim
