/*
 * Builds the pointer's picture once, as a stack of sublayers, and afterwards only moves, shows or
 * hides them. The constructor creates every layer, so the other methods use them without null
 * checks. Each change runs in a transaction with animations off, and the grabbing flag decides
 * whether the arrow and the frame, or the hand alone, may show.
 */
#include "pointer/CursorView.h"

#include "platform/Screens.h"

namespace {

// Changes the pointer's layers without implicit animation, so it jumps.
template <typename F>
void WithoutAnimation(F&& change) {
  // Actions are disabled inside the transaction, before the change runs; otherwise the layers
  // would glide to their new values.
  CATransaction::begin();
  CATransaction::setDisableActions(true);
  change();
  CATransaction::commit();
}

// The tip is the first point, (1, 18), in a box 13 wide and 19 high with y pointing up.
CGPath ArrowPath() {
  CGPath p;
  p.moveTo({1, 18});
  p.lineTo({1, 2});
  p.lineTo({4.7, 5.6});
  p.lineTo({7.3, -0.3000000000000007});
  p.lineTo({9.6, 0.6999999999999993});
  p.lineTo({7.1, 6.4});
  p.lineTo({12, 6.4});
  p.closeSubpath();
  return p;
}

}  // namespace

CursorView::CursorView(CGRect frame) : NSView(frame) {
  // Must come first, since layer() is dereferenced just below.
  setWantsLayer(true);
  WithoutAnimation([&] {
    CALayer& root = *layer();

    // Sublayers are added from back to front, so the backdrop lies under everything and the
    // beacon, added last, is covered by none of them.
    backdrop = std::make_shared<CALayer>();
    backdrop->setName("backdrop");
    backdrop->setFrame(bounds());
    backdrop->setHidden(true);
    root.addSublayer(backdrop);

    highlight = std::make_shared<CALayer>();
    highlight->setName("highlight");
    highlight->setBackgroundColor(CGColor::white(1, 0.22));
    highlight->setBorderColor(CGColor::white(1, 0.9));
    highlight->setBorderWidth(1.5);
    highlight->setCornerRadius(6);
    highlight->setHidden(true);
    root.addSublayer(highlight);

    arrow = std::make_shared<CAShapeLayer>();
    arrow->setName("arrow");
    arrow->setPath(ArrowPath());
    arrow->setFillColor(CGColor::white(1));
    arrow->setStrokeColor(CGColor::black());
    arrow->setLineWidth(1);
    arrow->setLineJoin(CALineJoin::Round);
    arrow->setBounds(CGRect(0, 0, 13, 19));
    // Anchors the layer at the tip, as fractions of its bounds, so setting its position places the
    // tip itself.
    arrow->setAnchorPoint({1.0 / 13.0, 18.0 / 19.0});
    root.addSublayer(arrow);

    hand = std::make_shared<CALayer>();
    hand->setName("hand");
    if (auto cursor = NSCursor::closedHandCursor(); cursor && cursor->image()) {
      CGSize s = cursor->image()->size();
      CGPoint hot = cursor->hotSpot();
      hand->setContents(cursor->image());
      hand->setContentsScale(2);
      hand->setBounds(CGRect(0, 0, s.width, s.height));
      // Avoids dividing by zero for an empty image. The hot spot counts down from the top and the
      // anchor up from the bottom: 4 points down in a 16 point image gives 1 - 0.25 = 0.75.
      if (s.width > 0 && s.height > 0)
        hand->setAnchorPoint({hot.x / s.width, 1 - hot.y / s.height});
    }
    hand->setHidden(true);
    root.addSublayer(hand);

    beacon_ = std::make_shared<CALayer>();
    beacon_->setName("beacon");
    beacon_->setFrame(CGRect(0, 0, 2, 2));
    beacon_->setBackgroundColor(kBeaconColor);
    beacon_->setOpaque(true);
    root.addSublayer(beacon_);
  });
}

void CursorView::moveToX(double x) {
  WithoutAnimation([&] {
    arrow->setPosition({x, arrow->bounds().height()});
    hand->setPosition({x, frame().height() * 0.5});
  });
}

void CursorView::highlightRect(CGRect r) {
  WithoutAnimation([&] {
    highlight->setHidden(grabbing || r.isEmpty());
    // In a view 30 high, a button at (100, 0) of 60 x 30 gets the frame (101, 1) of 58 x 28.
    if (!r.isEmpty()) highlight->setFrame(r.insetBy(1, 0).intersection(bounds().insetBy(0, 1)));
  });
}

void CursorView::setGrabbing(bool g) {
  WithoutAnimation([&] {
    grabbing = g;
    arrow->setHidden(g);
    hand->setHidden(!g);
    // Releasing does not bring the frame back; the next highlightRect call does.
    if (g) highlight->setHidden(true);
  });
}

void CursorView::showBackdrop(std::shared_ptr<NSImage> image) {
  WithoutAnimation([&] {
    // Tests the image before the next line moves it away.
    backdrop->setHidden(!image);
    backdrop->setContents(std::move(image));
  });
}
