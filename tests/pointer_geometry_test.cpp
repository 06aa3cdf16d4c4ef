// The projection of the pointer's screen x straight down onto the bar, and the
// Control Strip's range.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/UserDefaults.h"
#include "support/Rig.h"

using testing_support::Rig;

namespace {

// One row of the projection table: a pointer x in screen points and the bar x it must give. Rows
// leave out trailing fields to get the member initialisers, so a short row means a 286 mm screen
// with neither default stored.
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
  // NaN compares false with every number, so a clamp built on comparisons alone can let it
  // through; its row demands 0.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Worked for 200: 200 / 1440 * 286 = 39.722 mm from the screen's left edge, less 17.641 leaves
  // 22.081 mm, and 22.081 / 250.717 * 1085 = 95.557. Results are held between 0 and 1084, one
  // point short of the bar's width.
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
    Rig m({.world = R"({"screens": [{"frame": [0, 0, 1440, 900], "sizeMM": [)" +
                    std::to_string(c.screenMM) + ", 179]}]}",
           .settle = 0.1});
    // -1 lies outside the range of results, so a block that did not run cannot pass for one that
    // gave 0.
    double got = -1;
    m.onMain([&] {
      auto& defaults = NSUserDefaults::standardUserDefaults();
      if (c.barWidthMM != 0) defaults.setDouble(c.barWidthMM, "BarWidthMM");
      if (c.barOffsetMM != 0) defaults.setDouble(c.barOffsetMM, "BarOffsetMM");
      auto d = m.delegate();
      // Starting the rig leaves the delegate's screen unset, and the projection needs its frame
      // and size, so it is assigned by hand before the call.
      d->screen = d->builtInScreen();
      got = d->barXBelowScreenX(c.screenX);
    });
    EXPECT_NEAR(got, c.expected, 1e-9);
  }
}

TEST(PointerGeometry, PhysicalSizes) {
  Rig m({.world = R"({"bar": {"size": [1000, 30]},
                      "screens": [{"frame": [0, 0, 1440, 900], "sizeMM": [0, 0]}]})",
         .settle = 0.1});
  double screenMM = 0, barLeftMM = 0, barMM = 0;
  m.onMain([&] { m.delegate()->getScreenMM(screenMM, barLeftMM, barMM); });
  // No screen yet: 286 mm; a 1000-point bar at 251 pixels per 29 mm.
  EXPECT_DOUBLE_EQ(screenMM, 286);
  // At 2 pixels a point the bar is 2000 pixels wide, and 2000 * 29 / 251 = 231.0757 mm.
  EXPECT_NEAR(barMM, 231.0757, 1e-4);
  EXPECT_DOUBLE_EQ(barLeftMM, (286 - barMM) / 2);
}

TEST(PointerGeometry, WithoutAScreenFrameTheProjectionStaysOnTheBar) {
  Rig m({.settle = 0.1});
  double left = -1, right = -1;
  m.onMain([&] {
    auto d = m.delegate();
    // A failed ASSERT inside the lambda returns from the lambda only; left and right then keep -1,
    // and the checks below fail too.
    ASSERT_FALSE(d->screen);
    left = d->barXBelowScreenX(0);
    right = d->barXBelowScreenX(700);
  });
  EXPECT_EQ(left, 0);
  // On the 1440-point screen 700 would land near bar x 525. Without a frame it ends at the right
  // limit instead, still a valid bar position.
  EXPECT_EQ(right, 1084);
}

TEST(PointerGeometry, TheBuiltInScreenIsFoundAmongOthers) {
  // An external display is the primary screen.
  Rig m({.world = R"({"screens": [
                       {"frame": [0, 0, 1440, 900], "builtin": false},
                       {"frame": [1440, -200, 1512, 982], "display": 7, "builtin": true,
                        "sizeMM": [302, 196]}]})",
         .settle = 0.1});
  std::shared_ptr<NSScreen> found;
  m.onMain([&] { found = m.delegate()->builtInScreen(); });
  ASSERT_TRUE(found);
  EXPECT_EQ(found->displayID(), 7u);
  EXPECT_EQ(found->frame(), CGRect(1440, -200, 1512, 982));
}

TEST(PointerGeometry, TheControlStripRange) {
  struct Case {
    const char* what;
    const char* mode;
    bool fn;
    double x;
    bool on;
  };
  // The strip takes the last 250 points of the 1085-point bar: 835 itself belongs to it, 834.9
  // does not.
  const std::vector<Case> cases = {
      {"its left end", "appWithControlStrip", false, 835, true},
      {"just left of it", "appWithControlStrip", false, 834.9, false},
      {"its last point", "appWithControlStrip", false, 1084.9, true},
      {"the app's bar alone", "app", false, 1000, false},
      {"Fn held", "appWithControlStrip", true, 1000, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Rig m({.world = R"({"bar": {"mode": ")" + std::string(c.mode) + R"("}})", .settle = 0.1});
    if (c.fn) m.step(R"({"modifiers": ["fn"]})");
    // Starts as the wrong answer, so the check passes only if the block really stored a result.
    bool on = !c.on;
    m.onMain([&] { on = m.delegate()->isOnControlStrip(c.x); });
    EXPECT_EQ(on, c.on);
  }
}

TEST(PointerGeometry, TouchesArePostedHalfWayUpTheBar) {
  Rig m({.settle = 0.1});
  CGPoint p;
  m.onMain([&] {
    auto d = m.delegate();
    d->barX = 300;
    d->touchOffsetX = -12.5;
    p = d->touchPoint();
  });
  // The touch lands at barX plus the offset, 300 - 12.5 = 287.5, and at 15, half the bar's height
  // of 30 points.
  EXPECT_EQ(p, (CGPoint{287.5, 15}));
}

}  // namespace
