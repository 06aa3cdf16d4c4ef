// The pointer drawn on the bar, as pictures of the simulated bar show it: the arrow,
// the frame around the button under it, the grabbing hand and the beacon.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "platform/Task.h"
#include "pointer/CursorView.h"
#include "support/Rig.h"

using testing_support::kDemoWorld;
using testing_support::Rig;

namespace {

// The pixels (2 a point, rows from the top) in which two pictures differ, within
// columns [fromX, toX).
struct Box {
  int minX = 1 << 30, minY = 1 << 30, maxX = -1, maxY = -1;
  int count = 0;
  bool empty() const { return count == 0; }
};

Box Difference(const NSBitmapImageRep& a, const NSBitmapImageRep& b, int fromX = 0,
               int toX = 1 << 30) {
  Box box;
  toX = std::min(toX, a.pixelsWide());
  for (int y = 0; y < a.pixelsHigh(); ++y)
    for (int x = std::max(0, fromX); x < toX; ++x) {
      if (a.colorAt(x, y) == b.colorAt(x, y)) continue;
      box.minX = std::min(box.minX, x), box.maxX = std::max(box.maxX, x);
      box.minY = std::min(box.minY, y), box.maxY = std::max(box.maxY, y);
      ++box.count;
    }
  return box;
}

// The demo world with the pointer on the bar at an exact x, over empty bar between
// "Stop" (130 ... 210) and the slider (300 ... 700), and a picture of the bar without
// any pointer to compare with.
struct PointerOnTheBar {
  Rig p{kDemoWorld};
  std::shared_ptr<NSBitmapImageRep> bare;
  std::shared_ptr<AppDelegate> d;

  explicit PointerOnTheBar(double x = 250) {
    bare = p.world().picture();
    p.enterAt(x);
    d = p.delegate();
    p.onMain([&] { d->moveCursorToBarX(x); });
  }
};

TEST(PointerView, TheArrowsTipIsAtThePointersX) {
  // Over the grey "Play" button (40 ... 120), so that the arrow's black outline shows.
  for (double x : {60.0, 62.5}) {
    SCOPED_TRACE(x);
    PointerOnTheBar s(x);
    ASSERT_EQ(s.d->surface, kSurfaceLive);
    Box arrow = Difference(*s.p.world().picture(), *s.bare, 80, 300);
    ASSERT_FALSE(arrow.empty());
    // The tip (1, 18) of the arrow at (x, 19): its left edge, stroked 1 point wide,
    // starts half a point left of x, its top half a point above 19 points.
    EXPECT_NEAR(arrow.minX, 2 * x - 1, 1);
    EXPECT_NEAR(arrow.minY, 2 * (30 - 19) - 1, 1);
    // 11 points wide and 18.3 high, plus the outline.
    EXPECT_NEAR(arrow.maxX - arrow.minX + 1, 2 * 12, 2);
    EXPECT_NEAR(arrow.maxY - arrow.minY + 1, 2 * 19.3, 2);
  }
}

TEST(PointerView, TheFrameAroundTheButtonUnderThePointer) {
  struct Case {
    const char* what;
    CGRect button;
    bool framed;
    CGRect frame;
  };
  // The bar is 1085 points wide: 60 % of it is 651.
  const std::vector<Case> cases = {
      {"a button of exactly 60 % of the bar", CGRect(100, 0, 651, 30), true,
       CGRect(101, 1, 649, 28)},
      {"a wider one", CGRect(100, 0, 651.5, 30), false, CGRect()},
      {"a small one inside the bar's height", CGRect(230, 5, 40, 20), true, CGRect(231, 5, 38, 20)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PointerOnTheBar s;
    auto before = s.p.world().picture();
    s.p.onMain([&] {
      s.d->buttonFrames = std::vector<CGRect>{c.button};
      s.d->updateCursor();
    });
    const CALayer& highlight = *s.d->liveView->highlight;
    EXPECT_EQ(!highlight.isHidden(), c.framed);
    auto after = s.p.world().picture();
    // Beside the arrow, at the frame's left border half-way up the bar.
    const int border = static_cast<int>(2 * c.button.minX() + 2 + 1);
    if (c.framed) {
      EXPECT_EQ(highlight.frame(), c.frame);
      EXPECT_NE(after->colorAt(border, 30), before->colorAt(border, 30));
      EXPECT_GT(after->colorAt(border, 30).red, 0.8);
    } else {
      EXPECT_TRUE(Difference(*after, *before).empty());
    }
  }
}

TEST(PointerView, NoFrameWhileGrabbingAndTheHandsHotSpotAtThePointer) {
  PointerOnTheBar s;
  auto arrowPicture = s.p.world().picture();
  CursorView& view = *s.d->liveView;
  s.p.onMain([&] {
    s.d->buttonFrames = std::vector<CGRect>{CGRect(230, 0, 40, 30)};
    view.setGrabbing(true);
    s.d->updateCursor();
  });
  EXPECT_TRUE(view.highlight->isHidden());
  EXPECT_TRUE(view.arrow->isHidden());
  ASSERT_FALSE(view.hand->isHidden());

  // The hot spot (from the image's top-left) sits at (x, half the bar's height).
  auto cursor = NSCursor::closedHandCursor();
  const CGRect f = view.hand->frame();
  EXPECT_EQ(view.hand->position(), (CGPoint{250, 15}));
  EXPECT_NEAR(f.minX() + cursor->hotSpot().x, 250, 1e-9);
  EXPECT_NEAR(f.maxY() - cursor->hotSpot().y, 15, 1e-9);
  EXPECT_EQ(f.size, cursor->image()->size());

  // In the picture, the fist is drawn around that point and the arrow is gone.
  Box hand = Difference(*s.p.world().picture(), *s.bare, 400, 600);
  ASSERT_FALSE(hand.empty());
  EXPECT_NEAR((hand.minX + hand.maxX + 1) / 2.0, 2 * 250, 3);
  EXPECT_NEAR((hand.minY + hand.maxY + 1) / 2.0, 30, 4);
  EXPECT_FALSE(Difference(*s.p.world().picture(), *arrowPicture, 400, 600).empty());
}

TEST(PointerView, TheBeaconInACapturedPictureOfTheBar) {
  PointerOnTheBar s;
  const std::string path = NSTemporaryDirectory() + "/bar.png";
  int status = -1;
  s.p.onMain([&] {
    NSTask task;
    task.launchPath = "/usr/sbin/screencapture";
    task.arguments = {"-b", "-x", path};
    ASSERT_TRUE(task.launch());
    task.waitUntilExit();
    status = task.terminationStatus();
  });
  ASSERT_EQ(status, 0);
  auto picture = NSBitmapImageRep::imageRepWithContentsOfFile(path);
  ASSERT_TRUE(picture);
  ASSERT_EQ(picture->pixelsHigh(), 60);
  // The 2 x 2 points at the bottom-left: 4 x 4 pixels of (0, 0.1, 0.02).
  for (int y = 56; y < 60; ++y)
    for (int x = 0; x < 4; ++x) {
      CGColor c = picture->colorAt(x, y);
      EXPECT_NEAR(c.red, 0, 1 / 255.0) << x << ", " << y;
      EXPECT_NEAR(c.green, 0.1, 1 / 255.0) << x << ", " << y;
      EXPECT_NEAR(c.blue, 0.02, 1 / 255.0) << x << ", " << y;
    }
  // Nothing of it beyond its 2 points.
  EXPECT_EQ(picture->colorAt(4, 58), s.bare->colorAt(4, 58));
  EXPECT_EQ(picture->colorAt(1, 55), s.bare->colorAt(1, 55));
}

TEST(PointerView, AnyViewCarriesTheBeaconAtItsBottomLeft) {
  Rig m({.settle = 0.1});
  m.onMain([&] {
    for (CGRect frame : {CGRect(0, 0, 1085, 30), CGRect(40, 3, 300, 24), CGRect(0, 0, 2, 2)}) {
      CursorView v(frame);
      const auto& layers = v.layer()->sublayers();
      ASSERT_EQ(layers.size(), 5u);
      // Bottom to top: backdrop, frame, arrow, hand, beacon.
      EXPECT_EQ(layers[0], v.backdrop);
      EXPECT_EQ(layers[1], v.highlight);
      EXPECT_EQ(layers[2], v.arrow);
      EXPECT_EQ(layers[3], v.hand);
      const CALayer& beacon = *layers[4];
      EXPECT_EQ(beacon.frame(), CGRect(0, 0, 2, 2));
      EXPECT_EQ(beacon.backgroundColor(), (CGColor{0, 0.1, 0.02, 1}));
      EXPECT_FALSE(beacon.isHidden());
      EXPECT_EQ(v.backdrop->frame(), v.bounds());
      EXPECT_TRUE(v.backdrop->isHidden());
      EXPECT_EQ(v.intrinsicContentSize(), frame.size);
    }
  });
}

}  // namespace
