// Clicks on the bar become finger touches: what the simulated bar received, when and
// where, what the log says, and what the apps under the finger did.
#include <gtest/gtest.h>

#include "platform/Dispatch.h"
#include "pointer/CursorView.h"
#include "support/Rig.h"

using testing_support::kDemoWorld;
using testing_support::Rig;

namespace {

constexpr double kMs = 0.001;

TEST(PointerTouches, AClickReleasedAt30msIsATapOf60msAtOnePoint) {
  Rig p(kDemoWorld);
  p.enterAt(70);  // on "Play", 10 points left of its centre
  ASSERT_TRUE(p.programBarPresented());
  const double t0 = p.now();
  p.button(true, 30 * kMs);
  p.button(false);
  EXPECT_TRUE(p.posted().empty()) << "nothing is posted at release";
  p.runFor(0.5);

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
  EXPECT_TRUE(p.transcript().contains("Demo: “Play” fired"));
}

TEST(PointerTouches, AHeldPressGoesDownAt60msAndUpAtRelease) {
  Rig p(kDemoWorld);
  p.enterAt(170);
  const double t0 = p.now();
  p.button(true, 0.5);
  auto d = p.delegate();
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
  EXPECT_TRUE(p.transcript().contains("Demo: “Stop” fired"));

  // The bar settles 0.4 s, then the surface comes back.
  EXPECT_FALSE(d->touchPending);
  EXPECT_FALSE(gTouchInProgress.load());
  EXPECT_NEAR(d->settleUntil - d->lastTouch, 0.4, 1e-6);
  p.runFor(0.39);
  EXPECT_EQ(d->surface, kSurfaceNone);
  p.runFor(0.03);
  EXPECT_EQ(d->surface, kSurfaceLive);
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
    Rig p(kDemoWorld);
    p.enterAt(500);
    p.onMain(
        [&] {
          p.delegate()->moveCursorToBarX(500);
          p.delegate()->buttonFrames = c.frames;
          p.world().mouseButton(0, true);
        },
        0.1);
    EXPECT_NEAR(p.delegate()->offsetToButtonCentreAt(500), c.expected - 500, 1e-9);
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
    Rig p(kDemoWorld);
    p.enterAt(400);
    p.button(true, 0.1);
    auto d = p.delegate();
    p.onMain([&] { d->moveCursorToBarX(d->pressX + c.move); });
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
  Rig p(kDemoWorld);
  p.enterAt(400);
  p.button(true, 0.02);
  p.moveTo(420);
  EXPECT_TRUE(p.posted().empty());
  EXPECT_FALSE(p.delegate()->dragging);
  p.runFor(0.1);
  // The finger goes down where the pointer is by then.
  ASSERT_EQ(p.posted().size(), 1u);
  EXPECT_NEAR(p.posted()[0].x, 420, 1e-6);
}

TEST(PointerTouches, ADragOnTheLiveSurfaceShowsTheGrabbingHandOnTheBar) {
  Rig p(kDemoWorld);
  p.enterAt(400);  // on the slider
  const double t0 = p.now();
  p.button(true, 0.08);
  p.moveTo(450);
  auto d = p.delegate();
  ASSERT_TRUE(d->dragging);
  // 0.15 s after the finger went down, not before.
  p.runUntil(t0 + 0.06 + 0.149);
  EXPECT_FALSE(d->liveView->grabbing);
  EXPECT_FALSE(p.programBarPresented());
  p.runUntil(t0 + 0.06 + 0.151);
  EXPECT_TRUE(d->liveView->grabbing);
  EXPECT_EQ(d->surface, kSurfaceLive);
  EXPECT_TRUE(p.programBarPresented());
  EXPECT_FALSE(p.world().cursorVisible());
  EXPECT_FALSE(d->handOnScreen);

  // The knob follows the finger, which stays on the slider under the live bar.
  p.moveTo(600);
  EXPECT_NEAR(sim::FindElement(p.world().appByName("Demo")->bar, "Level")->value,
              (600 - 300) / 400.0, 1e-9);
  p.button(false);
  EXPECT_FALSE(d->liveView->grabbing);
  EXPECT_EQ(d->surface, kSurfaceNone);
  p.runFor(0.5);
  EXPECT_EQ(d->surface, kSurfaceLive);
}

TEST(PointerTouches, ADragThatStartsOnTheControlStripShowsTheClosedHandScreenCursor) {
  Rig p(kDemoWorld);
  p.enterAt(900);  // the Control Strip is 835 ... 1085
  p.button(true, 0.1);
  EXPECT_TRUE(p.posted()[0].target.rfind("Control Strip", 0) == 0) << p.posted()[0].target;
  p.moveTo(880);
  p.runFor(0.2);
  auto d = p.delegate();
  EXPECT_TRUE(d->handOnScreen);
  EXPECT_FALSE(d->liveView->grabbing);
  EXPECT_FALSE(p.programBarPresented());
  EXPECT_TRUE(p.world().cursorVisible());
  EXPECT_EQ(p.world().program().cursor.name, "closedHand");

  p.button(false);
  EXPECT_FALSE(d->handOnScreen);
  EXPECT_FALSE(p.world().cursorVisible());
  EXPECT_EQ(p.world().program().cursor.name, "arrow");
}

TEST(PointerTouches, ADragUnderAnotherAppsFullBarShowsTheScreenHand) {
  // Another process's bar over the whole bar: the live bar would cover it.
  Rig p(R"({"apps": [)" + testing_support::kDemoApp +
        R"(, {"name": "Other", "frontmost": false, "modalBar": {}}]})");
  p.step(R"({"present": "Other"})");
  p.enterAt(400);
  p.button(true, 0.1);
  p.moveTo(420);
  p.runFor(0.2);
  EXPECT_TRUE(p.delegate()->handOnScreen);
  EXPECT_FALSE(p.delegate()->liveView->grabbing);
  p.button(false);
}

TEST(PointerTouches, ASecondMouseDownWhilePressedIsIgnored) {
  Rig p(kDemoWorld);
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

// Two clicks close together: each press's delayed step acts for that press, the second
// finger goes down only after the first tap's up, and the touch flags stay set until
// the last touch has finished.
TEST(PointerTouches, ClicksCloserThanATapFollowEachOtherWithTheFlagsSetThroughout) {
  struct Case {
    const char* what;
    double firstUp, secondDown, secondUp;  // ms after the first press
    // What the bar received: (activity, ms after the first press).
    std::vector<std::pair<std::int64_t, double>> posted;
    double lastUp;  // ms: the flags are set until then
  };
  const std::vector<Case> cases = {
      {"two quick clicks 40 ms apart",
       20,
       40,
       50,
       {{kDFRFingerDown, 60}, {kDFRFingerUp, 120}, {kDFRFingerDown, 120}, {kDFRFingerUp, 180}},
       180},
      {"a quick click, then a press held",
       20,
       40,
       300,
       {{kDFRFingerDown, 60}, {kDFRFingerUp, 120}, {kDFRFingerDown, 120}, {kDFRFingerUp, 300}},
       300},
      {"a quick click, then one whose step comes after the tap's up",
       20,
       70,
       80,
       {{kDFRFingerDown, 60}, {kDFRFingerUp, 120}, {kDFRFingerDown, 130}, {kDFRFingerUp, 190}},
       190},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Rig p(kDemoWorld);
    p.enterAt(170);  // on "Stop"
    auto d = p.delegate();
    const double t0 = p.now();
    p.schedule(R"([{"press": "left"}, {"at": )" + std::to_string(c.firstUp * kMs) +
               R"(, "release": "left"}, {"at": )" + std::to_string(c.secondDown * kMs) +
               R"(, "press": "left"}, {"at": )" + std::to_string(c.secondUp * kMs) +
               R"(, "release": "left"}])");
    // The flags are set from the first press until the last up.
    for (int ms = 0; ms < c.lastUp; ++ms) {
      p.runUntil(t0 + ms * kMs + 0.5 * kMs);
      ASSERT_TRUE(d->touchPending && gTouchInProgress.load()) << ms << " ms";
    }
    p.runFor(0.5);
    EXPECT_FALSE(d->touchPending);
    EXPECT_FALSE(gTouchInProgress.load());

    auto posted = p.posted();
    ASSERT_EQ(posted.size(), c.posted.size());
    for (std::size_t i = 0; i < posted.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(posted[i].activity, c.posted[i].first);
      EXPECT_NEAR(posted[i].seconds - t0, c.posted[i].second * kMs, 1e-6);
      EXPECT_FALSE(posted[i].ignored);
    }
    EXPECT_EQ(p.transcript().matching("Demo: “Stop” fired").size(), 2u);
  }
}

// The wheel is ignored while a press is under way, also while a quick click's tap is
// still to come: the tap and a scroll would share the one posted finger.
TEST(PointerTouches, AWheelTurnDuringATapIsIgnoredAsDuringAHeldPress) {
  Rig p(kDemoWorld);
  p.enterAt(760);  // empty space, which the wheel scrolls as a list
  auto d = p.delegate();
  p.script(R"([{"click": "left", "hold": 0.01}, {"at": 0.03, "wheel": [0, 20]},
               {"at": 0.09, "wheel": [0, 20]}])",
           0.01);
  EXPECT_FALSE(d->scrolling);
  p.runFor(1);
  auto posted = p.posted();
  ASSERT_EQ(posted.size(), 2u);
  EXPECT_EQ(posted[0].activity, kDFRFingerDown);
  EXPECT_EQ(posted[1].activity, kDFRFingerUp);
  EXPECT_FALSE(p.logHas("scrolled"));
  // Once the tap is done, the wheel scrolls again.
  p.step(R"({"wheel": [0, 20]})", 1);
  EXPECT_TRUE(p.logHas("scrolled"));
}

// Every kind of press posts its finger-down before its finger-up, and the bar takes
// every touch (it would let an up without a down, or a second down, go by).
TEST(PointerTouches, EveryPressPostsItsDownFirstAndTheBarTakesEveryTouch) {
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"a tap", R"([{"click": "left", "hold": 0.01}])"},
      {"a held press", R"([{"click": "left", "hold": 0.3}])"},
      {"a drag", R"([{"press": "left"}, {"at": 0.1, "move": [60, 0], "steps": 6, "over": 0.2},
                     {"at": 0.4, "release": "left"}])"},
      {"a double click", R"([{"click": "left", "hold": 0.01}, {"at": 0.03, "click": "left",
                              "hold": 0.01}])"},
      {"three clicks within a tap", R"([{"click": "left", "hold": 0.005},
                                        {"at": 0.01, "click": "left", "hold": 0.005},
                                        {"at": 0.02, "click": "left", "hold": 0.005}])"},
  };
  for (const auto& [what, steps] : cases) {
    SCOPED_TRACE(what);
    Rig p(kDemoWorld);
    p.enterAt(500);
    p.script(steps, 1);
    auto posted = p.posted();
    ASSERT_GE(posted.size(), 2u);
    bool down = false;
    for (const auto& r : posted) {
      EXPECT_FALSE(r.ignored) << r.activity << " at " << r.seconds;
      EXPECT_EQ(r.activity == kDFRFingerDown, !down) << r.activity << " at " << r.seconds;
      down = r.activity != kDFRFingerUp;
    }
    EXPECT_FALSE(down);
  }
}

TEST(PointerTouches, ATapLiftsWhereItWentDownThoughThePointerMoves) {
  Rig p(kDemoWorld);
  p.enterAt(500);
  // Released at 20 ms; the pointer moves at 40 and 90 ms, before the tap's down and
  // while its finger is down.
  p.script(R"([{"click": "left", "hold": 0.02}, {"at": 0.04, "move": [15, 0]},
               {"at": 0.09, "move": [15, 0]}])",
           0.5);
  auto posted = p.posted();
  ASSERT_EQ(posted.size(), 2u);
  EXPECT_EQ(posted[1].activity, kDFRFingerUp);
  EXPECT_EQ(posted[1].x, posted[0].x);
  EXPECT_GT(p.delegate()->barX, 510) << "the pointer did move";
}

TEST(PointerTouches, ATouchStopsARunningPictureOfTheBar) {
  Rig p(kDemoWorld);
  p.enterAt(170);
  p.startCaptureForTest();
  ASSERT_TRUE(gCaptureTask->isRunning());
  p.button(true);
  EXPECT_FALSE(gCaptureTask->isRunning());
  EXPECT_EQ(gCaptureTask->terminationReason(), NSTaskTerminationReason::UncaughtSignal);
  p.button(false, 0.5);
}

TEST(PointerTouches, EveryTouchOfASessionLandsOnTheBarsBeneath) {
  Rig p(kDemoWorld);
  p.enterAt(80);
  for (double x : {80.0, 170.0, 900.0, 80.0}) {
    p.moveTo(x);
    p.button(true, 0.03);
    p.button(false, 0.5);
  }
  p.moveTo(400);
  p.button(true, 0.2);
  p.moveTo(500);
  p.runFor(0.3);
  p.button(false, 0.5);
  EXPECT_EQ(p.posted().size(), 4u * 2 + 3u);
  EXPECT_EQ(p.transcript().matching("Demo: “Play” fired").size(), 2u);
  EXPECT_EQ(p.transcript().matching("Demo: “Stop” fired").size(), 1u);
  EXPECT_EQ(p.transcript().matching("Control Strip “").size(), 2u);  // landed, tapped
}

}  // namespace
