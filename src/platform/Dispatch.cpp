#include "platform/Dispatch.h"

void DispatchWorkItem::perform() {
  if (cancelled_ || !block_) return;
  auto block = std::move(block_);
  block_ = nullptr;
  block();
}

void NSTimer::invalidate() {
  RequireMainThread("NSTimer.invalidate");
  if (!valid_) return;
  valid_ = false;
  // Release what the block holds as soon as the timer is over, like the real one.
  block_ = nullptr;
}

void NSTimer::fireFromRunLoop() {
  if (!valid_) return;
  auto self = shared_from_this();  // the block may invalidate and drop the last owner
  if (!repeats_) valid_ = false;
  Block block = repeats_ ? block_ : std::move(block_);
  if (block) block(*this);
  if (!repeats_) block_ = nullptr;
}
