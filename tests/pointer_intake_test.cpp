// Entering the bar by pushing against the bottom edge, leaving it by moving up, and
// what the screen shows meanwhile, end to end on the simulated MacBook Pro.
#include <gtest/gtest.h>

#include "dock/host/DockHost.h"
#include "platform/UserDefaults.h"
#include "pointer/CapturePanel.h"
#include "pointer/CursorView.h"
#include "support/Rig.h"

using testing_support::kDemoWorld;
using testing_support::Rig;

namespace {

// Downward moves of the mouse (positive = down) on the bottom row above bar x 500.
void PushAtTheEdge(Rig& p, const std::vector<double>& moves) {
  p.onMain([&] {
    p.world().placePointer(CGPoint{Rig::ScreenXAboveBarX(500), 0});
    for (double dy : moves)
      p.world().movePointer(0, dy);
  });
}

TEST(PointerEntering, FortyFivePointsOfPushOnTheBottomRowEnter) {
  struct Case {
    const char* what;
    std::vector<double> moves;
    bool enters;
  };
  const std::vector<Case> cases = {
      {"44 points", {20, 24}, false},
      {"45 points", {20, 24, 1}, true},
      {"45 points at once", {45}, true},
      {"an upward flick starts again", {30, -1, 14}, false},
      {"and counts from there", {30, -1, 14, 31}, true},
      {"sideways moves neither count nor reset", {30, 0, 15}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Rig p(kDemoWorld);
    PushAtTheEdge(p, c.moves);
    EXPECT_EQ(p.delegate()->inBar, c.enters);
    EXPECT_EQ(p.logHas("enter bar at x=500"), c.enters);
  }
}

TEST(PointerEntering, OnlyTheBottomRowOfTheBuiltInScreenWithNoButtonHeldCounts) {
  {
    SCOPED_TRACE("two points above the bottom");
    Rig p(kDemoWorld);
    p.onMain([&] {
      // The mouse reports downward travel the pointer does not make (it is held there).
      p.world().placePointer(CGPoint{700, 2});
      auto e = std::make_shared<NSEvent>();
      e->deltaY = 100;
      p.world().deliver(e, false, nullptr);
    });
    EXPECT_FALSE(p.delegate()->inBar);
  }
  {
    SCOPED_TRACE("a held button");
    Rig p(kDemoWorld);
    p.onMain([&] {
      p.world().placePointer(CGPoint{700, 0});
      p.world().mouseButton(0, true);
      for (int i = 0; i < 20; ++i)
        p.world().movePointer(0, 50);
    });
    EXPECT_FALSE(p.delegate()->inBar);
  }
  {
    SCOPED_TRACE("no built-in screen (the lid is closed on an external display)");
    Rig p(testing_support::WorldWith(
        kDemoWorld, R"({"screens": [{"frame": [0, 0, 1440, 900], "builtin": false}]})"));
    PushAtTheEdge(p, {100, 100});
    EXPECT_FALSE(p.delegate()->inBar);
    EXPECT_FALSE(p.delegate()->builtInScreen());
  }
  {
    SCOPED_TRACE("switched off");
    Rig p(kDemoWorld);
    p.onMain([&] { p.world().chooseStatusMenuItem({"启用"}); });
    PushAtTheEdge(p, {100});
    EXPECT_FALSE(p.delegate()->inBar);
  }
}

TEST(PointerEntering, TheCursorHidesThePanelCoversTheBottomAndThePointerShowsOnTheBar) {
  Rig p(kDemoWorld);
  p.enterAt(500);
  auto d = p.delegate();
  ASSERT_TRUE(d->inBar);
  EXPECT_NEAR(d->barX, 500, 1e-9);
  EXPECT_FALSE(p.world().cursorVisible());
  EXPECT_TRUE(p.logHas("enter bar at x=500"));

  ASSERT_TRUE(d->capturePanel);
  const CapturePanel& panel = *d->capturePanel;
  EXPECT_TRUE(panel.isVisible());
  EXPECT_EQ(panel.frame(), CGRect(0, 0, 1440, 90));
  EXPECT_EQ(panel.styleMask(), 128u);
  EXPECT_EQ(panel.level(), 1000);
  EXPECT_FALSE(panel.isOpaque());
  EXPECT_FALSE(panel.hasShadow());
  EXPECT_FALSE(panel.isReleasedWhenClosed());
  EXPECT_EQ(panel.collectionBehavior(), 0x111u);
  EXPECT_FALSE(panel.hidesOnDeactivate());
  EXPECT_EQ(panel.backgroundColor(), CGColor::white(0, 0.02));
  EXPECT_FALSE(panel.ignoresMouseEvents());
  EXPECT_FALSE(panel.canBecomeKeyWindow());

  // The first tick puts the live surface up, and the tick repeats every 0.15 s.
  EXPECT_TRUE(p.programBarPresented());
  EXPECT_EQ(d->surface, kSurfaceLive);
  ASSERT_TRUE(d->refreshTimer);
  EXPECT_TRUE(d->refreshTimer->isValid());
  EXPECT_DOUBLE_EQ(d->refreshTimer->timeInterval(), 0.15);

  // Moving on the bar moves the drawn pointer.
  p.moveTo(620);
  EXPECT_NEAR(d->barX, 620, 1e-6);
  EXPECT_NEAR(d->liveView->arrow->position().x, 620, 1e-6);
}

TEST(PointerLeaving, TheHeightAtWhichThePointerLeaves) {
  struct Case {
    const char* what;
    double y;    // above the bottom of the screen (the pointer's bottom row is 1)
    bool wheel;  // a wheel turn just before
    bool leaves;
    bool wandered;
  };
  const std::vector<Case> cases = {
      {"12 points up", 12, false, false, false},
      {"12.5 points up", 12.5, false, true, false},
      {"80 points up while the wheel is in use", 80, true, false, true},
      {"80.5 points up while the wheel is in use", 80.5, true, true, false},
      {"12 points up while the wheel is in use", 12, true, false, false},
      {"12.5 points up while the wheel is in use", 12.5, true, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Rig p(kDemoWorld);
    p.enterAt(500);
    ASSERT_EQ(p.world().input.location.y, 1);
    if (c.wheel) p.onMain([&] { p.world().wheel(0, 2, false); });
    p.onMain([&] { p.world().movePointer(0, -(c.y - 1)); });
    auto d = p.delegate();
    EXPECT_EQ(!d->inBar, c.leaves);
    EXPECT_EQ(p.logHas("leave bar"), c.leaves);
    EXPECT_EQ(d->cursorWandered, c.wandered);
  }
}

TEST(PointerLeaving, AWheelTurnKeepsThePointerOnTheBarFor1Point2Seconds) {
  Rig p(kDemoWorld);
  p.enterAt(500);
  p.onMain([&] { p.world().wheel(0, 2, false); }, 1.1);
  p.onMain([&] { p.world().movePointer(0, -40); });
  EXPECT_TRUE(p.delegate()->inBar);
  p.runFor(0.2);
  p.onMain([&] { p.world().movePointer(0, -1); });
  EXPECT_FALSE(p.delegate()->inBar);
}

TEST(PointerLeaving, AWanderedCursorIsPutBackOnTheBottomRowOnceTheWheelRests) {
  Rig p(kDemoWorld);
  p.enterAt(500);
  p.onMain([&] { p.world().wheel(0, 2, false); });
  p.onMain([&] { p.world().movePointer(0, -50); });
  auto d = p.delegate();
  ASSERT_TRUE(d->cursorWandered);
  const double x = p.world().input.location.x;

  // While the wheel is in use, nothing.
  p.onMain([&] { d->returnWanderedCursor(); });
  EXPECT_DOUBLE_EQ(p.world().input.location.y, 51);

  p.runFor(1.3);
  p.onMain([&] { d->returnWanderedCursor(); });
  EXPECT_FALSE(d->cursorWandered);
  EXPECT_EQ(p.world().input.location.x, x);
  EXPECT_DOUBLE_EQ(p.world().input.location.y, 1);
  EXPECT_TRUE(p.world().program().cursor.mouseAssociated);
  EXPECT_TRUE(p.transcript().contains("cursor warped to"));
  // The next movement keeps it on the bar.
  p.onMain([&] { p.world().movePointer(3, 0); });
  EXPECT_TRUE(d->inBar);
}

TEST(PointerLeaving, AWanderedCursorStillLowIsLeftWhereItIs) {
  Rig p(kDemoWorld);
  p.enterAt(500);
  auto d = p.delegate();
  p.onMain([&] {
    p.world().placePointer({p.world().input.location.x, 6});
    d->cursorWandered = true;
  });
  p.onMain([&] { d->returnWanderedCursor(); });
  EXPECT_FALSE(d->cursorWandered);
  EXPECT_FALSE(p.transcript().contains("cursor warped to"));
}

TEST(PointerLeaving, AHeldPressKeepsThePointerOnTheBarAtAnyHeight) {
  Rig p(kDemoWorld);
  p.enterAt(400);
  p.button(true, 0.1);
  p.onMain([&] { p.world().movePointer(0, -2000); });  // to the top of the screen
  auto d = p.delegate();
  EXPECT_TRUE(d->inBar);
  EXPECT_DOUBLE_EQ(p.world().input.location.y, 899);
  p.moveTo(450);
  EXPECT_NEAR(d->barX, 450, 1e-6);
  // The touch follows: down at 400, moves, the last at 450.
  auto posted = p.posted();
  ASSERT_GE(posted.size(), 2u);
  EXPECT_EQ(posted.front().activity, kDFRFingerDown);
  EXPECT_EQ(posted.back().activity, kDFRFingerMoved);
  EXPECT_NEAR(posted.back().x, 450, 1e-6);

  // Released up there, the finger lifts and the next movement leaves.
  p.button(false);
  EXPECT_EQ(p.posted().back().activity, kDFRFingerUp);
  EXPECT_TRUE(d->inBar);
  p.onMain([&] { p.world().movePointer(0, -1); });
  EXPECT_FALSE(d->inBar);
}

// What leaving puts back, by whichever way the pointer leaves.
void ExpectLeft(Rig& p) {
  auto d = p.delegate();
  EXPECT_FALSE(d->inBar);
  EXPECT_TRUE(p.world().cursorVisible());
  EXPECT_FALSE(p.panelShown());
  EXPECT_FALSE(p.programBarPresented());
  EXPECT_EQ(d->surface, kSurfaceNone);
  EXPECT_TRUE(!d->refreshTimer || !d->refreshTimer->isValid());
  EXPECT_FALSE(d->touchPending);
  EXPECT_FALSE(gTouchInProgress.load());
}

TEST(PointerLeaving, MovingUpPutsTheScreenCursorBackAndTakesThePanelAndSurfaceAway) {
  Rig p(kDemoWorld);
  p.enterAt(500);
  ASSERT_TRUE(p.panelShown());
  const auto generation = p.delegate()->surfaceGeneration;
  p.onMain([&] { p.world().movePointer(0, -30); });
  ExpectLeft(p);
  EXPECT_GT(p.delegate()->surfaceGeneration, generation);
  // Clicks now go to other applications, and the bar is entered again the same way.
  p.enterAt(200);
  EXPECT_TRUE(p.delegate()->inBar);
  EXPECT_FALSE(p.world().cursorVisible());
}

TEST(PointerLeaving, LeavingWhilePressedLiftsTheFingerFirst) {
  Rig p(kDemoWorld);
  p.enterAt(400);
  p.button(true, 0.1);
  ASSERT_EQ(p.posted().size(), 1u);
  // Switching "启用" off leaves the bar at once.
  p.onMain([&] { p.world().chooseStatusMenuItem({"启用"}); });
  auto posted = p.posted();
  ASSERT_EQ(posted.size(), 2u);
  EXPECT_EQ(posted[1].activity, kDFRFingerUp);
  EXPECT_NEAR(posted[1].x, 400, 1e-6);
  const int up = p.logIndex("post touch up at x=400"), leave = p.logIndex("leave bar");
  ASSERT_GE(up, 0);
  EXPECT_LT(up, leave);
  ExpectLeft(p);
  EXPECT_FALSE(p.delegate()->enabled);
  EXPECT_EQ(p.delegate()->enabledItem->state(), NSControlStateValueOff);
  EXPECT_FALSE(p.delegate()->pressing);
  // The button comes up later on another application: nothing more is posted.
  p.button(false, 1);
  EXPECT_EQ(p.posted().size(), 2u);
}

// A tap in flight keeps the pointer on the bar like a held press: moving up waits for
// its up, and the touch flags stay set until then.
TEST(PointerLeaving, MovingUpWithATapInFlightLeavesOnlyAfterItsUp) {
  Rig p(kDemoWorld);
  p.enterAt(170);
  auto d = p.delegate();
  const double t0 = p.now();
  // Released at 20 ms, moved up at 30 ms: the tap goes down at 60 ms and up at 120.
  p.schedule(R"([{"click": "left", "hold": 0.02}, {"at": 0.03, "move": [0, -100]}])");
  p.runFor(0.1);
  EXPECT_TRUE(d->inBar);
  EXPECT_TRUE(d->touchPending);
  EXPECT_TRUE(gTouchInProgress.load());
  EXPECT_TRUE(p.panelShown());
  p.runFor(0.1);
  auto posted = p.posted();
  ASSERT_EQ(posted.size(), 2u);
  EXPECT_NEAR(posted[0].seconds - t0, 0.06, 1e-6);
  EXPECT_NEAR(posted[1].seconds - t0, 0.12, 1e-6);
  EXPECT_TRUE(p.transcript().contains("Demo: “Stop” fired"));
  EXPECT_TRUE(d->inBar) << "the up came, but the pointer has not moved since";
  // The next movement up there leaves.
  p.onMain([&] { p.world().movePointer(0, -1); });
  ExpectLeft(p);
}

// A leave that cannot wait for a tap's up (switching "启用" off) drops a tap whose
// finger has not gone down, and lifts one whose finger is down.
TEST(PointerLeaving, SwitchingOffWithATapInFlightDropsItOrLiftsItsFinger) {
  struct Case {
    const char* what;
    double off;  // when "启用" is switched off, after the press
    std::vector<std::int64_t> posted;
    const char* logged;
  };
  const std::vector<Case> cases = {
      {"before the tap's down", 0.03, {}, "leaving the bar: 1 tap(s) dropped"},
      {"while its finger is down",
       0.09,
       {kDFRFingerDown, kDFRFingerUp},
       "leaving the bar: the finger of a tap lifted at x=170"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Rig p(kDemoWorld);
    p.enterAt(170);
    const double t0 = p.now();
    p.schedule(R"([{"click": "left", "hold": 0.02}, {"at": )" + std::to_string(c.off) +
               R"(, "menu": ["启用"]}])");
    p.runFor(0.5);
    auto posted = p.posted();
    ASSERT_EQ(posted.size(), c.posted.size());
    for (std::size_t i = 0; i < posted.size(); ++i)
      EXPECT_EQ(posted[i].activity, c.posted[i]);
    if (!posted.empty()) {
      EXPECT_NEAR(posted.back().seconds - t0, c.off, 1e-6);
    }
    EXPECT_TRUE(p.logHas(c.logged));
    EXPECT_LT(p.logIndex(c.logged), p.logIndex("leave bar"));
    ExpectLeft(p);
  }
}

TEST(PointerLeaving, QuittingOnTheBarLeavesItBeforeTheDockHostStops) {
  Rig p({.world = kDemoWorld, .arguments = {"--dock"}});
  p.enterAt(500);
  auto d = p.delegate();
  ASSERT_TRUE(d->dock->dock->started());
  p.onMain([&] { p.world().chooseStatusMenuItem({"退出 Mirelo"}); });
  EXPECT_TRUE(p.machine().exited());
  EXPECT_TRUE(p.logHas("leave bar"));
  EXPECT_TRUE(p.world().cursorVisible());
  EXPECT_FALSE(p.programBarPresented());
  EXPECT_FALSE(d->dock->dock->started());
}

// The local monitor's mask, end to end: clicks of both buttons on the capture panel
// reach the program and none is passed on to the panel itself.
TEST(PointerEvents, ClicksOfBothButtonsOnThePanelAreSwallowed) {
  Rig p(kDemoWorld);
  p.enterAt(500);
  p.script(R"([{"click": "right", "hold": 0.05}, {"at": 0.5, "click": "left", "hold": 0.05}])",
           0.5);
  EXPECT_TRUE(p.transcriptHas("right button down on Mirelo's window"));
  EXPECT_TRUE(p.transcriptHas("left button down on Mirelo's window"));
  EXPECT_FALSE(p.transcriptHas("passed on"));
  EXPECT_EQ(p.posted().size(), 2u) << "the left click's tap, and nothing for the right one";
}

TEST(PointerEvents, WhatTheLocalMonitorSwallows) {
  Rig p(kDemoWorld);
  p.enterAt(170);
  auto d = p.delegate();
  auto other = std::make_shared<NSWindow>(CGRect(100, 100, 200, 200), 1,
                                          NSBackingStoreType::Buffered, false);
  struct Case {
    const char* what;
    NSEventType type;
    bool onPanel;
    bool swallowed;
  };
  const std::vector<Case> cases = {
      {"a right click on the panel", NSEventType::RightMouseDown, true, true},
      {"its release", NSEventType::RightMouseUp, true, true},
      {"a right click on another window", NSEventType::RightMouseDown, false, false},
      {"a click on another window", NSEventType::LeftMouseDown, false, false},
      {"a move", NSEventType::MouseMoved, true, false},
      {"a wheel turn", NSEventType::ScrollWheel, true, true},
      {"a key", NSEventType::KeyDown, true, false},
      {"a click on the panel", NSEventType::LeftMouseDown, true, true},
      {"the button coming up anywhere while on the bar", NSEventType::LeftMouseUp, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::shared_ptr<NSEvent> result;
    auto e = std::make_shared<NSEvent>();
    e->type = c.type;
    e->window = c.onPanel ? std::static_pointer_cast<NSWindow>(d->capturePanel) : other;
    // A wheel turn of some distance (one of none is no wheel turn at all).
    if (c.type == NSEventType::ScrollWheel)
      e->hasPreciseScrollingDeltas = true, e->scrollingDeltaY = 5;
    p.onMain([&] { result = d->localEvent(e); });
    EXPECT_EQ(result == nullptr, c.swallowed);
  }
  // The click on the panel became a touch, and the release ended it.
  p.runFor(0.2);
  EXPECT_FALSE(d->pressing);
  ASSERT_EQ(p.posted().size(), 2u);
  EXPECT_TRUE(p.logHas("post tap at x=170"));
  // The wheel turn reached the wheel intake.
  EXPECT_GT(d->lastWheel, 0);
}

}  // namespace
