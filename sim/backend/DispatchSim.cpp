// The platform's clocks, queues and timers on the simulator's kernel.
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "kernel/Kernel.h"
#include "platform/Dispatch.h"

using sim::Kernel;

double CFAbsoluteTimeGetCurrent() {
  return Kernel::current().referenceSeconds();
}
double CACurrentMediaTime() {
  return Kernel::current().mediaSeconds();
}

void DispatchMainAsync(std::function<void()> block) {
  Kernel& k = Kernel::current();
  k.atMain(k.now(), std::move(block));
}

void DispatchMainAfter(double seconds, std::function<void()> block) {
  Kernel& k = Kernel::current();
  k.atMain(k.now() + sim::SecondsToNanosTruncated(seconds), std::move(block));
}

void DispatchMainAfter(double seconds, const std::shared_ptr<DispatchWorkItem>& item) {
  Kernel& k = Kernel::current();
  k.atMain(k.now() + sim::SecondsToNanosTruncated(seconds), [item] { item->perform(); });
}

void DispatchGlobalAsync(DispatchQoS, std::function<void()> block) {
  // Both priorities run in scheduling order: only one thread runs at a time.
  Kernel::current().startJob(std::move(block));
}

bool IsMainThread() {
  return Kernel::current().isMainThread();
}

void RequireMainThread(const char* facility) {
  if (Kernel::current().isMainThread()) return;
  std::fprintf(stderr, "mirelo: %s may only be used on the main thread\n", facility);
  std::abort();
}

void ThreadSleep(double seconds) {
  Kernel::current().spend(sim::SecondsToNanos(seconds));
}

namespace {
// Schedules the k-th fire of a timer; fire times are computed from the start so a
// repeating timer does not drift.
void ScheduleFire(const std::shared_ptr<NSTimer>& timer, sim::Nanos start, std::int64_t k) {
  Kernel& kernel = Kernel::current();
  sim::Nanos when = start + sim::SecondsToNanos(timer->timeInterval() * static_cast<double>(k));
  kernel.atMain(when, [timer, start, k] {
    if (!timer->isValid()) return;
    timer->fireFromRunLoop();
    if (timer->isValid() && timer->repeats()) {
      // A timer that fell behind skips the fires it missed, as a run loop does.
      Kernel& kk = Kernel::current();
      std::int64_t next = k + 1;
      double interval = timer->timeInterval();
      if (interval > 0) {
        double elapsed = static_cast<double>(kk.now() - start) / 1e9;
        next = std::max<std::int64_t>(
            next, static_cast<std::int64_t>(std::floor(elapsed / interval)) + 1);
      }
      ScheduleFire(timer, start, next);
    }
  });
}
}  // namespace

std::shared_ptr<NSTimer> NSTimer::scheduledTimer(double interval, bool repeats, Block block) {
  RequireMainThread("NSTimer.scheduledTimer");
  // The run loop's minimum interval, as on the platform.
  if (!(interval > 0.0001)) interval = 0.0001;
  auto timer = std::make_shared<NSTimer>(interval, repeats, std::move(block));
  ScheduleFire(timer, Kernel::current().now(), 1);
  return timer;
}
