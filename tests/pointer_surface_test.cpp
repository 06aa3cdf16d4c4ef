// The program's surfaces over the Touch Bar: the clear live bar, the cover row and the
// Dock, and the generation that counts their changes.
#include <gtest/gtest.h>

#include "arbitration/ShieldView.h"
#include "dock/host/DockHost.h"
#include "platform/Window.h"
#include "pointer/CursorView.h"
#include "pointer/Pointer.h"
#include "support/Rig.h"

using testing_support::kDemoWorld;
using testing_support::Rig;

namespace {

// A picture of the bar in one colour, as a capture would give (2 pixels a point).
std::shared_ptr<NSBitmapImageRep> Solid(CGColor c) {
  // 1085 by 30 points at 2 pixels a point, with four bytes a pixel, the last one alpha.
  auto p = std::make_shared<NSBitmapImageRep>(2170, 60, 4, true);
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 2170; ++x) {
      // Rows are found through bytesPerRow, since a bitmap may pad its rows beyond the 2170 * 4
      // bytes of pixels.
      std::uint8_t* px = p->bitmapData() + y * p->bytesPerRow() + x * 4;
      // The cast truncates, so 1 becomes 255 and 0 stays 0, and pure colours come back exactly.
      // Channels must lie between 0 and 1 to fit a byte.
      px[0] = static_cast<std::uint8_t>(c.red * 255);
      px[1] = static_cast<std::uint8_t>(c.green * 255);
      px[2] = static_cast<std::uint8_t>(c.blue * 255);
      px[3] = 255;
    }
  return p;
}

TEST(PointerSurfaces, EveryChangeCountsAlsoToTheSameOrToNone) {
  Rig p(kDemoWorld);
  auto d = p.delegate();
  std::uint64_t before = 0;
  double shown = 0;
  p.onMain([&] {
    before = d->surfaceGeneration;
    // Set beforehand so that the check below proves hideSurface clears it.
    d->beaconSeen = true;
    d->hideSurface();
  });
  EXPECT_EQ(d->surfaceGeneration, before + 1) << "hiding nothing still counts";
  EXPECT_FALSE(d->beaconSeen);
  EXPECT_EQ(d->surface, kSurfaceNone);
  EXPECT_DOUBLE_EQ(d->lastVerify, d->surfaceShownTime);

  // The position is kept as a count, not an iterator, because lines appended later could
  // invalidate an iterator.
  const auto lines = p.transcript().lines().size();
  p.onMain([&] {
    before = d->surfaceGeneration;
    d->showLive();
    d->showLive();
    // Read in the same block as the second showLive, so it can equal surfaceShownTime only if the
    // time recorded is that of the latest show, not the first.
    shown = CFAbsoluteTimeGetCurrent();
  });
  // Each showLive counts twice, once for hiding what was there and once for showing: 2 * 2 = 4.
  // That holds for the first call too, though nothing was up.
  EXPECT_EQ(d->surfaceGeneration, before + 4);
  EXPECT_EQ(d->surface, kSurfaceLive);
  EXPECT_DOUBLE_EQ(d->surfaceShownTime, shown);
  // Presented, dismissed and presented again: one program bar up (the lines naming the
  // bar's owner aside).
  std::vector<std::string> changes;
  // Only lines added since the count was taken are examined. The first showLive has nothing to
  // dismiss, so it adds one line, and the second adds two.
  for (auto it = p.transcript().lines().begin() + lines; it != p.transcript().lines().end(); ++it)
    if (it->find("bar owner: ") == std::string::npos) changes.push_back(*it);
  ASSERT_EQ(changes.size(), 3u);
  EXPECT_NE(changes[0].find("Mirelo presented bar “cursor”"), std::string::npos);
  EXPECT_NE(changes[1].find("Mirelo dismissed bar “cursor”"), std::string::npos);
  EXPECT_NE(changes[2].find("Mirelo presented bar “cursor”"), std::string::npos);
  // A second present without the dismissal before it would leave two program bars on the modal
  // stack.
  int programBars = 0;
  for (const auto& b : p.world().bar.modalStack())
    programBars += b.isProgram();
  EXPECT_EQ(programBars, 1);
}

TEST(PointerSurfaces, TheLiveBarShowsTheBarBeneathUnchangedExceptForThePointer) {
  Rig p(kDemoWorld);
  // Taken before entering, so that each pixel differing later is the work of the live surface.
  auto bare = p.world().picture();
  p.enterAt(250);
  auto d = p.delegate();
  p.onMain([&] { d->moveCursorToBarX(250); });
  ASSERT_EQ(d->surface, kSurfaceLive);
  auto live = p.world().picture();
  int inArrow = 0, inBeacon = 0, elsewhere = 0;
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 2170; ++x) {
      if (live->colorAt(x, y) == bare->colorAt(x, y)) continue;
      // The arrow may touch pixel columns 498 to 526, that is bar x 250 to 262 with one point of
      // margin on both sides, and only the bottom 20 points. Row 0 is the top of the picture, so
      // these are rows 20 and up.
      if (x >= 2 * 250 - 2 && x <= 2 * 262 + 2 && y >= 2 * (30 - 20))
        ++inArrow;
      else if (x < 4 && y >= 56)
        ++inBeacon;
      else
        ++elsewhere;
    }
  EXPECT_GT(inArrow, 100);
  // The beacon is 4 by 4 pixels in the bottom-left corner, and all 16 must differ from the bare
  // bar; the arrow is only held to a minimum.
  EXPECT_EQ(inBeacon, 16);
  EXPECT_EQ(elsewhere, 0);

  // What made it clear: the bar's window and every view around the pointer view, and
  // the bar's own chrome (its close box) hidden.
  NSWindow* window = d->liveView->window();
  ASSERT_TRUE(window);
  EXPECT_FALSE(window->isOpaque());
  EXPECT_EQ(window->backgroundColor(), CGColor::clear());
  // The walk starts at the superview, so the pointer view's own layer is not held to the clear
  // background.
  for (NSView* v = d->liveView->superview(); v; v = v->superview()) {
    EXPECT_EQ(v->layer()->backgroundColor(), CGColor::clear());
    EXPECT_FALSE(v->isHidden());
  }
}

TEST(PointerSurfaces, MakeTransparentKeepsOnlyTheViewAndItsAncestors) {
  Rig m({.settle = 0.1});
  m.onMain([&] {
    auto window =
        std::make_shared<NSWindow>(CGRect(0, 0, 100, 30), 0, NSBackingStoreType::Buffered, false);
    auto content = window->contentView();
    auto outer = std::make_shared<NSView>(CGRect(0, 0, 100, 30));
    auto inner = std::make_shared<NSView>(CGRect(0, 0, 100, 30));
    auto view = std::make_shared<NSView>(CGRect(10, 0, 50, 30));
    auto besideOuter = std::make_shared<NSView>(CGRect(0, 0, 10, 30));
    auto besideView = std::make_shared<NSView>(CGRect(60, 0, 10, 30));
    auto belowView = std::make_shared<NSView>(CGRect(0, 0, 5, 5));
    content->addSubview(besideOuter);
    content->addSubview(outer);
    outer->addSubview(inner);
    inner->addSubview(view);
    inner->addSubview(besideView);
    view->addSubview(belowView);
    // Only view is passed in; the rest is reached by climbing from it through inner and outer to
    // content. On each level the siblings of the branch being climbed are hidden, and each
    // ancestor gets a clear, non-opaque layer.
    MakeTransparent(view);

    EXPECT_TRUE(besideOuter->isHidden());
    EXPECT_TRUE(besideView->isHidden());
    EXPECT_FALSE(outer->isHidden() || inner->isHidden() || view->isHidden());
    EXPECT_FALSE(belowView->isHidden()) << "the view's own subviews stay";
    for (const auto& v : {content, outer, inner}) {
      ASSERT_TRUE(v->layer());
      EXPECT_EQ(v->layer()->backgroundColor(), CGColor::clear());
      EXPECT_FALSE(v->layer()->isOpaque());
    }
    EXPECT_FALSE(view->wantsLayer()) << "the view itself is left as it is";
    EXPECT_FALSE(window->isOpaque());
    EXPECT_EQ(window->backgroundColor(), CGColor::clear());
    // A view in no window: nothing to do but its ancestors.
    MakeTransparent(std::make_shared<NSView>());
    // Null must be accepted as well; the test asks only that the call returns.
    MakeTransparent(nullptr);
  });
}

TEST(PointerSurfaces, TheCoverRowShowsOnlyOnceItsPictureIsInPlace) {
  Rig p(kDemoWorld);
  p.enterAt(250);
  auto d = p.delegate();
  auto red = Solid(CGColor::rgb(1, 0, 0));
  bool seen = false, backdropShown = false;
  CGColor atActivation;
  // The observer runs at the moment of the change, so it catches the bar as the row becomes
  // active. Looking after showCoverWithSnapshot returned could not tell whether the picture came
  // before the row or after it.
  p.world().bar.observer = [&](const std::string& change) {
    if (change != "row activated") return;
    seen = true;
    backdropShown = !d->coverView->backdrop->isHidden() && d->coverView->backdrop->contents();
    atActivation = p.world().picture()->colorAt(1400, 30);
  };
  std::uint64_t before = 0;
  p.onMain([&] {
    before = d->surfaceGeneration;
    // Filled in so that the check below shows the cover drops the set.
    d->coverBarApps = std::set<ProcessID>{1};
    d->showCoverWithSnapshot(red);
  });
  // The lambda refers to locals that are destroyed before the rig, which was declared first, so it
  // must not stay installed.
  p.world().bar.observer = nullptr;
  ASSERT_TRUE(seen);
  EXPECT_TRUE(backdropShown);
  EXPECT_EQ(atActivation, CGColor::rgb(1, 0, 0));
  EXPECT_EQ(d->surface, kSurfaceCover);
  EXPECT_EQ(d->coverSnapshot, red);
  EXPECT_FALSE(d->coverBarApps);
  EXPECT_EQ(d->surfaceGeneration, before + 2);  // the live bar went, the cover came
  EXPECT_FALSE(p.programBarPresented());
  EXPECT_EQ(p.world().bar.rows().size(), 1u);

  // The pointer is drawn over the picture, the beacon at the bottom-left.
  p.onMain([&] { d->moveCursorToBarX(700); });
  auto picture = p.world().picture();
  // Bar x 700 is pixel 1400; four pixels to its right lies inside the arrow, whose white stands
  // out from the red picture.
  EXPECT_EQ(picture->colorAt(1400 + 4, 30), CGColor::rgb(1, 1, 1));
  // A byte cannot hold 0.1 exactly, as 0.1 * 255 = 25.5, so one step of 1/255 is allowed. The red
  // picture has no green, so this pixel must come from the beacon.
  EXPECT_NEAR(picture->colorAt(1, 58).green, 0.1, 1 / 255.0);

  p.onMain([&] { d->hideSurface(); });
  EXPECT_TRUE(p.world().bar.rows().empty());
  EXPECT_EQ(d->surface, kSurfaceNone);
}

TEST(PointerSurfaces, TheDockSurfaceIsVerifiedSoonerAndLogged) {
  Rig p(kDemoWorld);
  p.enterAt(250);
  auto d = p.delegate();
  p.onMain([&] { d->showDock(); });
  EXPECT_EQ(d->surface, kSurfaceDock);
  EXPECT_FALSE(p.programBarPresented()) << "the live bar went first";
  // Here lastVerify is set 0.85 s before the show, where hideSurface leaves the two times equal.
  // An interval counted from lastVerify therefore ends 0.85 s earlier.
  EXPECT_NEAR(d->surfaceShownTime - d->lastVerify, 0.85, 1e-6);
  const auto targets = d->dock->targetFrames().size();
  EXPECT_GT(targets, 0u);
  EXPECT_TRUE(p.logHas("cursor on the Dock (its left edge at bar x=0.0), " +
                       std::to_string(targets) + " targets"));
  // The pointer view lives in the Dock's overlay, made once and reused at the next show.
  const auto view = d->dockCursorView;
  ASSERT_TRUE(view);
  EXPECT_EQ(view->superview(), d->dock->cursorHost().get());
  p.onMain([&] { d->hideSurface(); });
  EXPECT_EQ(d->surface, kSurfaceNone);
  EXPECT_TRUE(view->isHidden());
  p.onMain([&] { d->showDock(); });
  EXPECT_EQ(d->dockCursorView, view);
  EXPECT_FALSE(view->isHidden());
  // Showing the Dock twice must not add a second pointer view to the overlay.
  EXPECT_EQ(d->dock->cursorHost()->subviews().size(), 1u);
}

TEST(PointerSurfaces, BothBarsGetTheirItems) {
  Rig p(kDemoWorld);
  auto d = p.delegate();
  ASSERT_TRUE(d->touchBar && d->shieldBar);
  auto cursor = d->touchBar->itemForIdentifier("cursor");
  auto shield = d->shieldBar->itemForIdentifier("shield");
  ASSERT_TRUE(cursor && shield);
  EXPECT_EQ(cursor->identifier(), "cursor");
  // The item must hand out the very view the delegate keeps, or pointer moves drawn through
  // liveView would not appear on the bar.
  EXPECT_EQ(cursor->view(), d->liveView);
  EXPECT_EQ(shield->identifier(), "shield");
  EXPECT_EQ(shield->view(), std::static_pointer_cast<NSView>(d->shieldView));
}

}  // namespace
