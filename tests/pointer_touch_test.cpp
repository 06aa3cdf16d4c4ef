// Clicks on the bar become finger touches: what the simulated bar received, when and
// where, what the log says, and what the apps under the finger did.
#include <gtest/gtest.h>

#include "platform/Dispatch.h"
#include "pointer/CursorView.h"
#include "support/PointerWorld.h"

using pointer_testing::Delegate;
using pointer_testing::PointerWorld;

namespace {

constexpr double kMs = 0.001;

TEST(PointerTouches, AClickReleasedAt30msIsATapOf60msAtOnePoint) {
  PointerWorld p;
  p.enterAt(70);  // on "Play", 10 points left of its centre
  ASSERT_TRUE(p.programBarPresented());
  const double t0 = p.m.now();
  p.button(true, 30 * kMs);
  p.button(false);
  EXPECT_TRUE(p.posted().empty()) << "nothing is posted at release";
  p.m.runFor(0.5);

  auto posted = p.posted();
  ASSERT_EQ(posted.size(), 2u);
  EXPECT_EQ(posted[0].activity, kDFRFingerDown);
  EXPECT_NEAR(posted[0].seconds - t0, 60 * kMs, 1e-6);
  EXPECT_EQ(posted[1].activity, kDFRFingerUp);
  EXPECT_NEAR(posted[1].seconds - t0, 120 * kMs, 1e-6);
  EXPECT_EQ(posted[0].x, posted[1].x);
  EXPECT_TRUE(p.logHas("post tap at x=70"));
  EXPECT_FALSE(p.logHas("touch down"));
  // The button fired, and the touch landed on it, not on the program's bar.
  EXPECT_EQ(posted[0].target, "Demo Button “Play”");
  EXPECT_TRUE(p.m.transcript().contains("Demo: “Play” fired"));
  p.expectNoTouchOnOwnBars();
}

TEST(PointerTouches, AHeldPressGoesDownAt60msAndUpAtRelease) {
  PointerWorld p;
  p.enterAt(170);
  const double t0 = p.m.now();
  p.button(true, 0.5);
  auto d = Delegate();
  EXPECT_TRUE(d->downSent);
  EXPECT_TRUE(d->touchPending);
  EXPECT_TRUE(gTouchInProgress.load());
  EXPECT_EQ(d->surface, kSurfaceNone) << "the surface stays away while the finger is down";
  p.button(false);

  auto posted = p.posted();
  ASSERT_EQ(posted.size(), 2u);
  EXPECT_EQ(posted[0].activity, kDFRFingerDown);
  EXPECT_NEAR(posted[0].seconds - t0, 60 * kMs, 1e-6);
  EXPECT_EQ(posted[1].activity, kDFRFingerUp);
  EXPECT_NEAR(posted[1].seconds - t0, 500 * kMs, 1e-6);
  EXPECT_EQ(posted[0].x, posted[1].x);
  EXPECT_TRUE(p.logHas("post touch down at x=170"));
  EXPECT_TRUE(p.logHas("post touch up at x=170"));
  EXPECT_TRUE(p.m.transcript().contains("Demo: “Stop” fired"));

  // The bar settles 0.4 s, then the surface comes back.
  EXPECT_FALSE(d->touchPending);
  EXPECT_FALSE(gTouchInProgress.load());
  EXPECT_NEAR(d->settleUntil - d->lastTouch, 0.4, 1e-6);
  p.m.runFor(0.39);
  EXPECT_EQ(d->surface, kSurfaceNone);
  p.m.runFor(0.03);
  EXPECT_EQ(d->surface, kSurfaceLive);
  p.expectNoTouchOnOwnBars();
}

TEST(PointerTouches, TheTouchGoesToTheCentreOfTheNarrowestButtonUnderThePointer) {
  struct Case {
    const char* what;
    std::vector<CGRect> frames;
    double expected;  // the touch x with the pointer at 500
  };
  const std::vector<Case> cases = {
      {"a button 80 wide centred 20 to the right", {CGRect(480, 0, 80, 30)}, 520},
      {"an element 150 wide", {CGRect(450, 0, 150, 30)}, 500},
      {"a button exactly 120 wide", {CGRect(490, 0, 120, 30)}, 550},
      {"overlapping frames: the narrower",
       {CGRect(400, 0, 200, 30), CGRect(470, 0, 100, 30), CGRect(495, 0, 60, 30)},
       525},
      {"equal widths: the earlier", {CGRect(460, 0, 60, 30), CGRect(490, 0, 60, 30)}, 490},
      {"the pointer on a right edge is not in it", {CGRect(420, 0, 80, 30)}, 500},
      {"none", {}, 500},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PointerWorld p;
    p.enterAt(500);
    p.act(
        [&] {
          Delegate()->moveCursorToBarX(500);
          Delegate()->buttonFrames = c.frames;
          p.w().mouseButton(0, true);
        },
        0.1);
    EXPECT_NEAR(Delegate()->offsetToButtonCentreAt(500), c.expected - 500, 1e-9);
    p.moveTo(510);
    p.button(false);
    auto posted = p.posted();
    ASSERT_EQ(posted.size(), 3u);
    EXPECT_NEAR(posted[0].x, c.expected, 1e-6);
    // The offset holds for the whole press: the finger moves parallel to the pointer.
    EXPECT_NEAR(posted[1].x, c.expected + 10, 1e-6);
    EXPECT_NEAR(posted[2].x, c.expected + 10, 1e-6);
  }
}

TEST(PointerTouches, MovingMoreThanThreePointsWhileHeldStartsADrag) {
  struct Case {
    double move;
    bool drags;
  };
  for (const Case c : {Case{3, false}, Case{-3, false}, Case{3.5, true}, Case{-3.5, true}}) {
    SCOPED_TRACE(c.move);
    PointerWorld p;
    p.enterAt(400);
    p.button(true, 0.1);
    auto d = Delegate();
    p.act([&] { d->moveCursorToBarX(d->pressX + c.move); });
    EXPECT_EQ(d->dragging, c.drags);
    EXPECT_EQ(p.logHas("drag started at x=400"), c.drags);
    auto posted = p.posted();
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_EQ(posted[1].activity, kDFRFingerMoved);
    EXPECT_DOUBLE_EQ(posted[1].x, d->pressX + c.move);
    p.button(false);
    EXPECT_FALSE(d->dragging);
  }
}

TEST(PointerTouches, MovesBeforeTheFingerIsDownPostNothing) {
  PointerWorld p;
  p.enterAt(400);
  p.button(true, 0.02);
  p.moveTo(420);
  EXPECT_TRUE(p.posted().empty());
  EXPECT_FALSE(Delegate()->dragging);
  p.m.runFor(0.1);
  // The finger goes down where the pointer is by then.
  ASSERT_EQ(p.posted().size(), 1u);
  EXPECT_NEAR(p.posted()[0].x, 420, 1e-6);
}

TEST(PointerTouches, ADragOnTheLiveSurfaceShowsTheGrabbingHandOnTheBar) {
  PointerWorld p;
  p.enterAt(400);  // on the slider
  const double t0 = p.m.now();
  p.button(true, 0.08);
  p.moveTo(450);
  auto d = Delegate();
  ASSERT_TRUE(d->dragging);
  // 0.15 s after the finger went down, not before.
  p.m.runUntil(t0 + 0.06 + 0.149);
  EXPECT_FALSE(d->liveView->grabbing);
  EXPECT_FALSE(p.programBarPresented());
  p.m.runUntil(t0 + 0.06 + 0.151);
  EXPECT_TRUE(d->liveView->grabbing);
  EXPECT_EQ(d->surface, kSurfaceLive);
  EXPECT_TRUE(p.programBarPresented());
  EXPECT_FALSE(p.w().cursorVisible());
  EXPECT_FALSE(d->handOnScreen);

  // The knob follows the finger, which stays on the slider under the live bar.
  p.moveTo(600);
  EXPECT_NEAR(p.app->bar->children[2]->value, (600 - 300) / 400.0, 1e-9);
  p.button(false);
  EXPECT_FALSE(d->liveView->grabbing);
  EXPECT_EQ(d->surface, kSurfaceNone);
  p.m.runFor(0.5);
  EXPECT_EQ(d->surface, kSurfaceLive);
  p.expectNoTouchOnOwnBars();
}

TEST(PointerTouches, ADragThatStartsOnTheControlStripShowsTheClosedHandScreenCursor) {
  PointerWorld p;
  p.enterAt(900);  // the Control Strip is 835 ... 1085
  p.button(true, 0.1);
  EXPECT_TRUE(p.posted()[0].target.rfind("Control Strip", 0) == 0) << p.posted()[0].target;
  p.moveTo(880);
  p.m.runFor(0.2);
  auto d = Delegate();
  EXPECT_TRUE(d->handOnScreen);
  EXPECT_FALSE(d->liveView->grabbing);
  EXPECT_FALSE(p.programBarPresented());
  EXPECT_TRUE(p.w().cursorVisible());
  EXPECT_EQ(p.w().program().cursor.name, "closedHand");

  p.button(false);
  EXPECT_FALSE(d->handOnScreen);
  EXPECT_FALSE(p.w().cursorVisible());
  EXPECT_EQ(p.w().program().cursor.name, "arrow");
  p.expectNoTouchOnOwnBars();
}

TEST(PointerTouches, ADragUnderAnotherAppsFullBarShowsTheScreenHand) {
  PointerWorld p;
  // Another process's bar over the whole bar: the live bar would cover it.
  auto other = std::make_shared<sim::SimApp>();
  other->name = "Other";
  auto top = std::make_shared<sim::Element>();
  top->kind = sim::ElementKind::TopLevel;
  top->frame = CGRect(0, 0, 1085, 30);
  other->modalBar = top;
  p.w().launch(other, false);
  p.act([&] { p.w().bar.presentAppBar(other); });
  p.enterAt(400);
  p.button(true, 0.1);
  p.moveTo(420);
  p.m.runFor(0.2);
  EXPECT_TRUE(Delegate()->handOnScreen);
  EXPECT_FALSE(Delegate()->liveView->grabbing);
  p.button(false);
  p.expectNoTouchOnOwnBars();
}

TEST(PointerTouches, ASecondMouseDownWhilePressedIsIgnored) {
  PointerWorld p;
  p.enterAt(170);
  const auto touches = gTouchCount.load();
  p.button(true, 0.1);
  p.button(true, 0.1);
  EXPECT_EQ(gTouchCount.load(), touches + 1);
  p.button(false);
  auto posted = p.posted();
  ASSERT_EQ(posted.size(), 2u);
  EXPECT_EQ(posted[0].activity, kDFRFingerDown);
  EXPECT_EQ(posted[1].activity, kDFRFingerUp);
}

TEST(PointerTouches, ATouchStopsARunningPictureOfTheBar) {
  PointerWorld p;
  p.enterAt(170);
  p.act([&] {
    std::lock_guard lock(*gCaptureLock);
    gCaptureTask = std::make_shared<NSTask>();
    gCaptureTask->launchPath = "/usr/sbin/screencapture";
    gCaptureTask->arguments = {"-b", "-x", NSTemporaryDirectory() + "/bar.png"};
    gCaptureTask->launch();
  });
  ASSERT_TRUE(gCaptureTask->isRunning());
  p.button(true);
  EXPECT_FALSE(gCaptureTask->isRunning());
  EXPECT_EQ(gCaptureTask->terminationReason(), NSTaskTerminationReason::UncaughtSignal);
  p.button(false, 0.5);
}

TEST(PointerTouches, EveryTouchOfASessionLandsOnTheBarsBeneath) {
  PointerWorld p;
  p.enterAt(80);
  for (double x : {80.0, 170.0, 900.0, 80.0}) {
    p.moveTo(x);
    p.button(true, 0.03);
    p.button(false, 0.5);
  }
  p.moveTo(400);
  p.button(true, 0.2);
  p.moveTo(500);
  p.m.runFor(0.3);
  p.button(false, 0.5);
  EXPECT_EQ(p.posted().size(), 4u * 2 + 3u);
  EXPECT_EQ(p.m.transcript().matching("Demo: “Play” fired").size(), 2u);
  EXPECT_EQ(p.m.transcript().matching("Demo: “Stop” fired").size(), 1u);
  EXPECT_EQ(p.m.transcript().matching("Control Strip").size(), 2u);  // landed, tapped
  p.expectNoTouchOnOwnBars();
}

}  // namespace
