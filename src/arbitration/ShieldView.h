// The view of the shield bar: it takes direct touches and first clicks and reports
// the x of each touch that begins (or of a click) to `touched`.
#pragma once

#include <functional>
#include <mutex>

#include "platform/View.h"

class ShieldView : public NSView {
 public:
  explicit ShieldView(CGRect frame) : NSView(frame) { setAcceptsDirectTouches(true); }

  // The callback is copied in and out under a lock: it is set from the main thread
  // and may be read by the touch delivery.
  void setTouched(std::function<void(double)> touched);
  std::function<void(double)> touched() const;

  bool acceptsFirstMouse(const NSEvent*) const override { return true; }
  CGSize intrinsicContentSize() const override { return frame().size; }
  void touchesBeganWithEvent(const NSEvent& event) override;
  void mouseDown(const NSEvent& event) override;

 private:
  mutable std::mutex mutex_;
  std::function<void(double)> touched_;
};
