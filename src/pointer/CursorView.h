// The pointer drawn on the Touch Bar: an arrow whose tip is at the pointer's bar x, a
// soft frame around the button under it, a closed hand while something is dragged,
// an optional backdrop picture (the cover), and the beacon: a fixed 2 x 2 point mark
// at the bottom-left by which a picture of the bar shows that this view is in front.
#pragma once

#include <memory>

#include "platform/Image.h"
#include "platform/Layer.h"
#include "platform/View.h"

class CursorView : public NSView {
 public:
  // The beacon's colour (sRGB, opaque).
  static constexpr CGColor kBeaconColor{0, 0.1, 0.02, 1};

  explicit CursorView(CGRect frame);

  bool grabbing = false;
  std::shared_ptr<CAShapeLayer> arrow;
  std::shared_ptr<CALayer> highlight;
  std::shared_ptr<CALayer> backdrop;
  std::shared_ptr<CALayer> hand;

  // The arrow's tip at (x, 19), the hand's hot spot at (x, half the view's height).
  void moveToX(double x);
  // Frames the button rectangle r (1 point inside it sideways, and 1 point inside the
  // view at top and bottom); hidden while grabbing or when r is empty.
  void highlightRect(CGRect r);
  // Shows the hand instead of the arrow (and no frame), or the arrow again.
  void setGrabbing(bool g);
  // A picture filling the view behind the pointer; none hides it.
  void showBackdrop(std::shared_ptr<NSImage> image);

  CGSize intrinsicContentSize() const override { return frame().size; }

 private:
  std::shared_ptr<CALayer> beacon_;
};
