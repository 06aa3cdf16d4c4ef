// Clocks, the main run loop, queues and timers.
//
// The program touches its state on the main thread only; slow work goes to the
// global queues and hands results back with DispatchMainAsync. Every block runs
// exactly once unless it was cancelled first.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

// Seconds since 1 January 2001 00:00:00 UTC (the reference date).
double CFAbsoluteTimeGetCurrent();
// A monotonic clock in seconds, unrelated to the date.
double CACurrentMediaTime();

// Runs a block on the main thread at the next turn of the main queue.
void DispatchMainAsync(std::function<void()> block);
// Runs a block on the main thread once, after a delay truncated to whole nanoseconds.
void DispatchMainAfter(double seconds, std::function<void()> block);

// A block that can be cancelled until it has started.
class DispatchWorkItem {
 public:
  explicit DispatchWorkItem(std::function<void()> block) : block_(std::move(block)) {}
  void cancel() { cancelled_ = true; }
  bool isCancelled() const { return cancelled_; }
  // Runs the block unless it was cancelled; the block is released after its run.
  void perform();

 private:
  std::function<void()> block_;
  bool cancelled_ = false;
};
// Schedules a cancellable block on the main queue after a delay (truncated to nanoseconds).
void DispatchMainAfter(double seconds, const std::shared_ptr<DispatchWorkItem>& item);

enum class DispatchQoS { UserInitiated, Utility };
// Runs a block on a background thread of the global queue with that priority.
void DispatchGlobalAsync(DispatchQoS qos, std::function<void()> block);

// True on the main thread.
bool IsMainThread();
// Stops the program with a message naming `facility` when called off the main thread.
void RequireMainThread(const char* facility);

// Blocks the calling thread for a time ([NSThread sleepForTimeInterval:]).
void ThreadSleep(double seconds);

// A timer on the main run loop. The run loop keeps a scheduled timer alive until it
// is invalidated (a one-shot timer invalidates itself after firing). Blocks that
// refer back to their owner should hold it weakly.
class NSTimer : public std::enable_shared_from_this<NSTimer> {
 public:
  using Block = std::function<void(NSTimer&)>;
  // First fire after `interval` seconds; a repeating timer then fires every
  // `interval` seconds, measured from its scheduled fire times.
  static std::shared_ptr<NSTimer> scheduledTimer(double interval, bool repeats, Block block);

  void invalidate();
  bool isValid() const { return valid_; }
  double timeInterval() const { return interval_; }
  bool repeats() const { return repeats_; }

  NSTimer(double interval, bool repeats, Block block)
      : interval_(interval), repeats_(repeats), block_(std::move(block)) {}

  // Called by the run loop when the timer is due.
  void fireFromRunLoop();

 private:
  double interval_;
  bool repeats_;
  bool valid_ = true;
  Block block_;
};
