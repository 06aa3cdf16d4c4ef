// The projection of the pointer's screen x straight down onto the bar, and the
// Control Strip's range.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/UserDefaults.h"
#include "support/PointerWorld.h"

using pointer_testing::Delegate;

namespace {

struct Projection {
  const char* what;
  double screenX;
  double expected;
  double barWidthMM = 0;   // "BarWidthMM", 0: absent
  double barOffsetMM = 0;  // "BarOffsetMM", 0: absent
  double screenMM = 286;   // what the display reports
};

// A 1085-point bar is 250.717 mm wide; under a 286 mm screen of 1440 points it
// starts 17.641 mm from the screen's left edge.
TEST(PointerGeometry, ScreenXToBarX) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<Projection> cases = {
      {"the screen's centre is the bar's", 720, 542.5},
      {"200 points from the left", 200, 95.55651340996168},
      {"a 300 mm screen", 200, 73.67816091954025, 0, 0, 300},
      {"a screen reporting 0 mm is taken as 286 mm", 200, 95.55651340996168, 0, 0, 0},
      {"\"BarWidthMM\" is used as it is", 342.3776223776224, 217, 250},
      {"\"BarOffsetMM\" 5 moves the bar 5 mm right", 720, 542.5 - 5 / 250.71713147410358 * 1085, 0,
       5},
      {"10 mm left of the bar's left end", 38.474354330928044, 0},
      {"10 mm right of the bar's right end", 1401.525645669072, 1084},
      {"the screen's left edge", 0, 0},
      {"beyond the screen's right edge", 5000, 1084},
      {"not a number", nan, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    sim::Machine m;
    m.world().screens[0].sizeMM = CGSize{c.screenMM, 179};
    m.launch();
    double got = -1;
    m.at(0.1, [&] {
      auto& defaults = NSUserDefaults::standardUserDefaults();
      if (c.barWidthMM != 0) defaults.setDouble(c.barWidthMM, "BarWidthMM");
      if (c.barOffsetMM != 0) defaults.setDouble(c.barOffsetMM, "BarOffsetMM");
      auto d = Delegate();
      d->screen = d->builtInScreen();
      got = d->barXBelowScreenX(c.screenX);
    });
    m.runUntil(0.2);
    EXPECT_NEAR(got, c.expected, 1e-9);
  }
}

TEST(PointerGeometry, PhysicalSizes) {
  sim::Machine m;
  m.world().bar.size = CGSize{1000, 30};
  m.world().screens[0].sizeMM = CGSize{0, 0};
  m.launch();
  double screenMM = 0, barLeftMM = 0, barMM = 0;
  m.at(0.1, [&] { Delegate()->getScreenMM(screenMM, barLeftMM, barMM); });
  m.runUntil(0.2);
  // No screen yet: 286 mm; a 1000-point bar at 251 pixels per 29 mm.
  EXPECT_DOUBLE_EQ(screenMM, 286);
  EXPECT_NEAR(barMM, 231.0757, 1e-4);
  EXPECT_DOUBLE_EQ(barLeftMM, (286 - barMM) / 2);
}

TEST(PointerGeometry, WithoutAScreenFrameTheProjectionStaysOnTheBar) {
  sim::Machine m;
  m.launch();
  double left = -1, right = -1;
  m.at(0.1, [&] {
    auto d = Delegate();
    ASSERT_FALSE(d->screen);
    left = d->barXBelowScreenX(0);
    right = d->barXBelowScreenX(700);
  });
  m.runUntil(0.2);
  EXPECT_EQ(left, 0);
  EXPECT_EQ(right, 1084);
}

TEST(PointerGeometry, TheBuiltInScreenIsFoundAmongOthers) {
  sim::Machine m;
  auto& screens = m.world().screens;
  screens[0].builtin = false;  // an external display is the primary screen
  screens.push_back(sim::Screen{CGRect(1440, -200, 1512, 982), 7, true, CGSize{302, 196}, {}});
  m.launch();
  std::shared_ptr<NSScreen> found;
  m.at(0.1, [&] { found = Delegate()->builtInScreen(); });
  m.runUntil(0.2);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->displayID(), 7u);
  EXPECT_EQ(found->frame(), CGRect(1440, -200, 1512, 982));
}

TEST(PointerGeometry, TheControlStripRange) {
  struct Case {
    const char* what;
    sim::PresentationMode mode;
    bool fn;
    double x;
    bool on;
  };
  const std::vector<Case> cases = {
      {"its left end", sim::PresentationMode::AppWithControlStrip, false, 835, true},
      {"just left of it", sim::PresentationMode::AppWithControlStrip, false, 834.9, false},
      {"its last point", sim::PresentationMode::AppWithControlStrip, false, 1084.9, true},
      {"the app's bar alone", sim::PresentationMode::App, false, 1000, false},
      {"Fn held", sim::PresentationMode::AppWithControlStrip, true, 1000, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    sim::Machine m;
    m.world().bar.mode = c.mode;
    m.world().bar.fnHeld = c.fn;
    m.launch();
    bool on = !c.on;
    m.at(0.1, [&] { on = Delegate()->isOnControlStrip(c.x); });
    m.runUntil(0.2);
    EXPECT_EQ(on, c.on);
  }
}

TEST(PointerGeometry, TouchesArePostedHalfWayUpTheBar) {
  sim::Machine m;
  m.launch();
  CGPoint p;
  m.at(0.1, [&] {
    auto d = Delegate();
    d->barX = 300;
    d->touchOffsetX = -12.5;
    p = d->touchPoint();
  });
  m.runUntil(0.2);
  EXPECT_EQ(p, (CGPoint{287.5, 15}));
}

}  // namespace
