// Entering the bar by pushing against the bottom edge, leaving it by moving up, and
// what the screen shows meanwhile, end to end on the simulated MacBook Pro.
#include <gtest/gtest.h>

#include "dock/host/DockHost.h"
#include "platform/UserDefaults.h"
#include "pointer/CapturePanel.h"
#include "pointer/CursorView.h"
#include "support/PointerWorld.h"

using pointer_testing::Delegate;
using pointer_testing::PointerWorld;
using pointer_testing::ScreenXAboveBarX;

namespace {

// Downward moves of the mouse (positive = down) on the bottom row above bar x 500.
void PushAtTheEdge(PointerWorld& p, const std::vector<double>& moves) {
  p.act([&] {
    p.w().input.location = CGPoint{ScreenXAboveBarX(500), 0};
    for (double dy : moves)
      p.w().movePointer(0, dy);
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
    PointerWorld p;
    PushAtTheEdge(p, c.moves);
    EXPECT_EQ(Delegate()->inBar, c.enters);
    EXPECT_EQ(p.logHas("enter bar at x=500"), c.enters);
  }
}

TEST(PointerEntering, OnlyTheBottomRowOfTheBuiltInScreenWithNoButtonHeldCounts) {
  {
    SCOPED_TRACE("two points above the bottom");
    PointerWorld p;
    p.act([&] {
      // The mouse reports downward travel the pointer does not make (it is held there).
      p.w().input.location = CGPoint{700, 2};
      auto e = std::make_shared<NSEvent>();
      e->deltaY = 100;
      p.w().deliver(e, false, nullptr);
    });
    EXPECT_FALSE(Delegate()->inBar);
  }
  {
    SCOPED_TRACE("a held button");
    PointerWorld p;
    p.act([&] {
      p.w().input.location = CGPoint{700, 0};
      p.w().mouseButton(0, true);
      for (int i = 0; i < 20; ++i)
        p.w().movePointer(0, 50);
    });
    EXPECT_FALSE(Delegate()->inBar);
  }
  {
    SCOPED_TRACE("no built-in screen (the lid is closed on an external display)");
    PointerWorld p;
    p.w().screens[0].builtin = false;
    PushAtTheEdge(p, {100, 100});
    EXPECT_FALSE(Delegate()->inBar);
    EXPECT_FALSE(Delegate()->builtInScreen());
  }
  {
    SCOPED_TRACE("switched off");
    PointerWorld p;
    p.act([&] { p.w().chooseStatusMenuItem({"启用"}); });
    PushAtTheEdge(p, {100});
    EXPECT_FALSE(Delegate()->inBar);
  }
}

TEST(PointerEntering, TheCursorHidesThePanelCoversTheBottomAndThePointerShowsOnTheBar) {
  PointerWorld p;
  p.enterAt(500);
  auto d = Delegate();
  ASSERT_TRUE(d->inBar);
  EXPECT_NEAR(d->barX, 500, 1e-9);
  EXPECT_FALSE(p.w().cursorVisible());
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
    double rise;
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
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PointerWorld p;
    p.enterAt(500);
    if (c.wheel) p.act([&] { p.w().wheel(0, 2, false); });
    p.act([&] { p.w().movePointer(0, -c.rise); });
    auto d = Delegate();
    EXPECT_EQ(!d->inBar, c.leaves);
    EXPECT_EQ(p.logHas("leave bar"), c.leaves);
    EXPECT_EQ(d->cursorWandered, c.wandered);
  }
}

TEST(PointerLeaving, AWheelTurnKeepsThePointerOnTheBarFor1Point2Seconds) {
  PointerWorld p;
  p.enterAt(500);
  p.act([&] { p.w().wheel(0, 2, false); }, 1.1);
  p.act([&] { p.w().movePointer(0, -40); });
  EXPECT_TRUE(Delegate()->inBar);
  p.m.runFor(0.2);
  p.act([&] { p.w().movePointer(0, -1); });
  EXPECT_FALSE(Delegate()->inBar);
}

TEST(PointerLeaving, AWanderedCursorIsPutBackOnTheBottomRowOnceTheWheelRests) {
  PointerWorld p;
  p.enterAt(500);
  p.act([&] { p.w().wheel(0, 2, false); });
  p.act([&] { p.w().movePointer(0, -50); });
  auto d = Delegate();
  ASSERT_TRUE(d->cursorWandered);
  const double x = p.w().input.location.x;

  // While the wheel is in use, nothing.
  p.act([&] { d->returnWanderedCursor(); });
  EXPECT_DOUBLE_EQ(p.w().input.location.y, 50);

  p.m.runFor(1.3);
  p.act([&] { d->returnWanderedCursor(); });
  EXPECT_FALSE(d->cursorWandered);
  EXPECT_EQ(p.w().input.location.x, x);
  EXPECT_DOUBLE_EQ(p.w().input.location.y, 1);
  EXPECT_TRUE(p.w().program().cursor.mouseAssociated);
  EXPECT_TRUE(p.m.transcript().contains("cursor warped to"));
  // The next movement keeps it on the bar.
  p.act([&] { p.w().movePointer(3, 0); });
  EXPECT_TRUE(d->inBar);
}

TEST(PointerLeaving, AWanderedCursorStillLowIsLeftWhereItIs) {
  PointerWorld p;
  p.enterAt(500);
  auto d = Delegate();
  p.act([&] {
    p.w().input.location.y = 6;
    d->cursorWandered = true;
  });
  p.act([&] { d->returnWanderedCursor(); });
  EXPECT_FALSE(d->cursorWandered);
  EXPECT_FALSE(p.m.transcript().contains("cursor warped to"));
}

TEST(PointerLeaving, AHeldPressKeepsThePointerOnTheBarAtAnyHeight) {
  PointerWorld p;
  p.enterAt(400);
  p.button(true, 0.1);
  p.act([&] { p.w().movePointer(0, -2000); });  // to the top of the screen
  auto d = Delegate();
  EXPECT_TRUE(d->inBar);
  EXPECT_DOUBLE_EQ(p.w().input.location.y, 899);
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
  p.act([&] { p.w().movePointer(0, -1); });
  EXPECT_FALSE(d->inBar);
  p.expectNoTouchOnOwnBars();
}

// What leaving puts back, by whichever way the pointer leaves.
void ExpectLeft(PointerWorld& p) {
  auto d = Delegate();
  EXPECT_FALSE(d->inBar);
  EXPECT_TRUE(p.w().cursorVisible());
  EXPECT_FALSE(p.panelShown());
  EXPECT_FALSE(p.programBarPresented());
  EXPECT_EQ(d->surface, kSurfaceNone);
  EXPECT_TRUE(!d->refreshTimer || !d->refreshTimer->isValid());
  EXPECT_FALSE(d->touchPending);
  EXPECT_FALSE(gTouchInProgress.load());
}

TEST(PointerLeaving, MovingUpPutsTheScreenCursorBackAndTakesThePanelAndSurfaceAway) {
  PointerWorld p;
  p.enterAt(500);
  ASSERT_TRUE(p.panelShown());
  const auto generation = Delegate()->surfaceGeneration;
  p.act([&] { p.w().movePointer(0, -30); });
  ExpectLeft(p);
  EXPECT_GT(Delegate()->surfaceGeneration, generation);
  // Clicks now go to other applications, and the bar is entered again the same way.
  p.enterAt(200);
  EXPECT_TRUE(Delegate()->inBar);
  EXPECT_FALSE(p.w().cursorVisible());
}

TEST(PointerLeaving, LeavingWhilePressedLiftsTheFingerFirst) {
  PointerWorld p;
  p.enterAt(400);
  p.button(true, 0.1);
  ASSERT_EQ(p.posted().size(), 1u);
  // Switching "启用" off leaves the bar at once.
  p.act([&] { p.w().chooseStatusMenuItem({"启用"}); });
  auto posted = p.posted();
  ASSERT_EQ(posted.size(), 2u);
  EXPECT_EQ(posted[1].activity, kDFRFingerUp);
  EXPECT_NEAR(posted[1].x, 400, 1e-6);
  const int up = p.logIndex("post touch up at x=400"), leave = p.logIndex("leave bar");
  ASSERT_GE(up, 0);
  EXPECT_LT(up, leave);
  ExpectLeft(p);
  EXPECT_FALSE(Delegate()->enabled);
  EXPECT_EQ(Delegate()->enabledItem->state(), NSControlStateValueOff);
  EXPECT_FALSE(Delegate()->pressing);
  // The button comes up later on another application: nothing more is posted.
  p.button(false, 1);
  EXPECT_EQ(p.posted().size(), 2u);
  p.expectNoTouchOnOwnBars();
}

TEST(PointerLeaving, QuittingOnTheBarLeavesItBeforeTheDockHostStops) {
  PointerWorld p;
  p.enterAt(500);
  auto d = Delegate();
  ASSERT_TRUE(d->dock->isStarted());
  p.act([&] { p.w().chooseStatusMenuItem({"退出 Mirelo"}); });
  EXPECT_TRUE(p.m.exited());
  EXPECT_TRUE(p.logHas("leave bar"));
  EXPECT_TRUE(p.w().cursorVisible());
  EXPECT_FALSE(p.programBarPresented());
  EXPECT_FALSE(d->dock->isStarted());
}

TEST(PointerEvents, WhatTheLocalMonitorSwallows) {
  PointerWorld p;
  p.enterAt(170);
  auto d = Delegate();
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
    p.act([&] { result = d->localEvent(e); });
    EXPECT_EQ(result == nullptr, c.swallowed);
  }
  // The click on the panel became a touch, and the release ended it.
  p.m.runFor(0.2);
  EXPECT_FALSE(d->pressing);
  ASSERT_EQ(p.posted().size(), 2u);
  EXPECT_TRUE(p.logHas("post tap at x=170"));
  EXPECT_GT(d->lastWheel, 0);
}

}  // namespace
