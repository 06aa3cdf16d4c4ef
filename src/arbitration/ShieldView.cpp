/*
 * Hands the x of a beginning direct touch or of a click, in the view's own coordinates, to one
 * replaceable callback.
 */
#include "arbitration/ShieldView.h"

void ShieldView::setTouched(std::function<void(double)> touched) {
  std::lock_guard lock(mutex_);
  touched_ = std::move(touched);
}

std::function<void(double)> ShieldView::touched() const {
  std::lock_guard lock(mutex_);
  return touched_;
}

void ShieldView::touchesBeganWithEvent(const NSEvent& event) {
  // The lock is released before this copy runs, so the callback may itself call setTouched.
  auto callback = touched();
  if (!callback) return;
  for (const auto& t : event.touches)
    if (t.phase == NSTouchPhase::Began && t.type == NSTouchType::Direct)
      callback(t.locationInView(this).x);
}

void ShieldView::mouseDown(const NSEvent& event) {
  if (auto callback = touched()) callback(convertPointFromWindow(event.locationInWindow).x);
}
