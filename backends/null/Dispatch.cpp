// Clocks and queues on the null machine: time stands still at zero and no block ever
// runs, since the run loop never turns.
#include "platform/Dispatch.h"

double CFAbsoluteTimeGetCurrent() {
  return 0;
}

double CACurrentMediaTime() {
  return 0;
}

void DispatchMainAsync(std::function<void()>) {}

void DispatchMainAfter(double, std::function<void()>) {}

void DispatchMainAfter(double, const std::shared_ptr<DispatchWorkItem>&) {}

void DispatchGlobalAsync(DispatchQoS, std::function<void()>) {}

bool IsMainThread() {
  return false;
}

void RequireMainThread(const char*) {}

void ThreadSleep(double) {}

std::shared_ptr<NSTimer> NSTimer::scheduledTimer(double, bool, Block) {
  return nullptr;
}
