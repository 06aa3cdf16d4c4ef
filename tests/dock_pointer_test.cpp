// The pointer on the Dock, end to end: Mirelo run with "--dock" on a machine whose system
// Dock pins more applications than fit; the pointer pushed onto the bar brings the Dock
// up, its clicks become presses on the row (never touches posted to the bar), a right
// click opens the system Dock's menu, the Dock's beacon is seen by the verification, and
// the Dock menu's choices show on the bar at once.
#include <gtest/gtest.h>

#include <string>

#include "support/DockHostRig.h"

using dock_testing::HostRig;

namespace {

// On the bar at a bar x, the Dock shown as the surface.
void OnTheDock(HostRig& rig, double barX) {
  rig.enterAt(barX);
  rig.runFor(0.5);
  ASSERT_EQ(rig.delegate()->surface, kSurfaceDock);
}

TEST(DockPointer, AClickOnATileSwitchesTheAppAndPostsNoTouch) {
  HostRig rig({.arguments = {"--dock"}});
  OnTheDock(rig, 500);
  const double x = rig.tileX("Notes");
  rig.moveTo(x);
  rig.runFor(0.1);
  // The frame around the tile under the pointer comes from the Dock's targets.
  ASSERT_TRUE(rig.delegate()->buttonFrames);
  EXPECT_EQ(*rig.delegate()->buttonFrames, rig.host().targetFrames());
  rig.step(R"({"click": "left", "hold": 0.05})", 0.5);
  EXPECT_TRUE(rig.transcriptHas("Notes is frontmost"));
  EXPECT_TRUE(rig.logHas("dock: button down at x="));
  EXPECT_TRUE(rig.logHas("dock: button up at x="));
  EXPECT_TRUE(rig.posted().empty());
  EXPECT_EQ(rig.delegate()->surface, kSurfaceDock);
}

// While Fn is held the Dock steps aside and its surface goes; Fn released, the
// Dock's bar comes back to the front before the refresh shows its surface: a click or
// a wheel turn at once goes to the Dock, not as a touch or a stroke onto the Dock's own
// bar.
TEST(DockPointer, AClickOrAWheelTurnAsTheDockComesBackGoesToTheDock) {
  for (const char* input : {R"({"click": "left", "hold": 0.05})", R"({"wheel": [0, 3]})"}) {
    SCOPED_TRACE(input);
    HostRig rig({.arguments = {"--dock"}});
    OnTheDock(rig, rig.tileX("Notes"));
    rig.step(R"({"modifiers": ["fn"]})", 0.6);
    ASSERT_NE(rig.delegate()->surface, kSurfaceDock);
    rig.step(R"({"modifiers": []})");
    ASSERT_TRUE(rig.host().isInFront());
    ASSERT_NE(rig.delegate()->surface, kSurfaceDock);
    const auto before = rig.posted().size();
    rig.step(input, 0.5);
    EXPECT_EQ(rig.posted().size(), before);
    EXPECT_EQ(rig.delegate()->surface, kSurfaceDock);
  }
}

TEST(DockPointer, ARightClickOpensTheSystemDocksMenuAndLeavesTheBarOnlyWhenItOpened) {
  struct Case {
    const char* where;
    bool onTile;
  };
  for (const Case& c : {Case{"on Mail's tile", true}, Case{"on the coffee cup", false}}) {
    SCOPED_TRACE(c.where);
    HostRig rig({.arguments = {"--dock"}});
    OnTheDock(rig, 500);
    const double x = c.onTile ? rig.tileX("Mail") : rig.controller().breakButton()->frame().midX();
    rig.moveTo(x);
    rig.runFor(0.1);
    rig.step(R"({"click": "right"})", 0.2);
    EXPECT_EQ(rig.transcriptHas("Dock: the menu of “Mail” was asked for"), c.onTile);
    EXPECT_EQ(rig.logHas("dock: menu at x="), c.onTile);
    EXPECT_EQ(rig.delegate()->inBar, !c.onTile);
    EXPECT_TRUE(rig.posted().empty());
  }
}

TEST(DockPointer, TheVerificationFindsTheDocksBeaconAtTheBarsLeftEnd) {
  HostRig rig({.arguments = {"--dock"}});
  OnTheDock(rig, 500);
  rig.runFor(2.5);
  auto d = rig.delegate();
  EXPECT_EQ(d->surface, kSurfaceDock);
  EXPECT_TRUE(d->beaconSeen);
  EXPECT_FALSE(rig.logHas("the Dock is covered by another bar"));
  // The Dock view starts at the bar's left end, and with it the pointer view's beacon.
  EXPECT_EQ(rig.host().hostXForBarX(0), 0);
  auto picture = rig.world().picture();
  ASSERT_TRUE(picture);
  EXPECT_NEAR(picture->colorAt(1, 58).green, 0.1, 1 / 255.0);
}

// A sleeping bar is dark in its pictures: the verification takes no missing beacon in
// them for a Dock covered by another bar (nor for a covered pointer), and once the bar
// wakes the Dock is still the surface.
TEST(DockPointer, APictureOfTheSleepingBarSaysNothingAboutWhatIsInFront) {
  HostRig rig({.arguments = {"--dock"}});
  OnTheDock(rig, 500);
  rig.step(R"({"bar": "sleep"})", 3);
  auto d = rig.delegate();
  ASSERT_TRUE(d->barAsleep);
  EXPECT_TRUE(rig.transcriptHas("screencapture wrote")) << "pictures were taken while it slept";
  EXPECT_FALSE(rig.logHas("the Dock is covered by another bar"));
  EXPECT_FALSE(d->dockCovered);
  EXPECT_EQ(d->surface, kSurfaceDock);
  rig.step(R"({"key": "escape"})", 1);
  EXPECT_EQ(d->surface, kSurfaceDock);
  EXPECT_TRUE(rig.host().isInFront());
}

// A choice in the Dock menu moves the trash to the left end: the bar shows it within
// 0.3 s (the pictures of the bar's left end before and after differ).
TEST(DockPointer, AMenuChoiceShowsOnTheBarWithinAFractionOfASecond) {
  HostRig rig({.changes = R"({"defaults": {"DockShowMode": "always"}})", .arguments = {"--dock"}});
  ASSERT_TRUE(rig.dockOnBar());
  rig.runFor(0.5);
  // Where the trash's slot starts on the row.
  auto trashAt = [&rig] {
    const DockRow& row = rig.row();
    for (std::size_t i = 0; i < row.icons().size(); ++i)
      if (row.icons()[i].kind == DockIcon::Kind::trash) return row.arrangement().frames[i].minX();
    ADD_FAILURE() << "no trash";
    return -1.0;
  };
  auto before = rig.world().picture();
  ASSERT_TRUE(before);
  EXPECT_GT(trashAt(), 500);
  rig.step(R"({"menu": ["Touch Bar 上的 Dock", "废纸篓", "放在最左边"]})", 0.3);
  auto after = rig.world().picture();
  ASSERT_TRUE(after);
  EXPECT_LT(trashAt(), 60);
  int changed = 0;
  for (int x = 0; x < 2 * 60; ++x)
    for (int y = 0; y < 60; y += 4)
      if (!(before->colorAt(x, y) == after->colorAt(x, y))) ++changed;
  EXPECT_GT(changed, 100);
}

}  // namespace

// In a run without arguments the Dock comes up whenever the pointer is on the bar. A
// break lets the applications' bars through; when it ends while a touch on Mail's bar is
// under way (a held press, or a quick click whose tap is still to go down), the Dock's bar
// waits until the finger has lifted: every touch lands on Mail's bar, and the Dock comes
// to the front after the last finger-up and shows as the surface.
TEST(DockPointer, TheDockComesBackFromABreakOnlyAfterTheTouchUnderWay) {
  struct Case {
    const char* what;
    const char* input;
  };
  for (const Case& c : {Case{"a held press", R"({"click": "left", "hold": 0.2})"},
                        Case{"a quick click", R"({"click": "left", "hold": 0.01})"}}) {
    SCOPED_TRACE(c.what);
    HostRig rig({.changes = R"({"defaults": {"DockBreakSeconds": 5}})"});
    OnTheDock(rig, 500);
    const double cup = rig.controller().breakButton()->frame().midX() - rig.host().hostXForBarX(0);
    rig.moveTo(cup);
    rig.runFor(0.1);
    rig.step(R"({"click": "left", "hold": 0.05})");
    const double breakEnds = rig.now() + 5;
    ASSERT_TRUE(rig.controller().onBreak());
    rig.moveTo(80);
    rig.runFor(1);
    ASSERT_EQ(rig.delegate()->surface, kSurfaceLive) << "Mail's bar under the pointer";
    rig.runFor(breakEnds - 0.03 - rig.now());
    const int presentedBefore = rig.times("Mirelo presented bar “local.mirelo.dock”");
    rig.step(c.input, 1);

    const auto downs = rig.posted(kDFRFingerDown), ups = rig.posted(kDFRFingerUp);
    ASSERT_EQ(downs.size(), 1u);
    ASSERT_EQ(ups.size(), 1u);
    for (const auto& touch : rig.posted()) {
      EXPECT_EQ(touch.target, "Mail Button “Send”") << touch.seconds;
      EXPECT_FALSE(touch.onProgramBar) << touch.seconds;
    }
    EXPECT_TRUE(rig.transcriptHas("Mail: “Send” fired"));
    const auto presented = rig.transcript().matching("Mirelo presented bar “local.mirelo.dock”");
    ASSERT_EQ(static_cast<int>(presented.size()), presentedBefore + 1) << "the Dock came back";
    EXPECT_GE(std::stod(presented.back()), ups[0].seconds) << "not before the finger-up";
    EXPECT_EQ(rig.delegate()->surface, kSurfaceDock);
  }
}

// A timer's bar lies over the Dock's. The pointer presses on the timer's bar (or turns
// the wheel over its list), and the timer takes its bar down before the finger goes
// down: the Dock is in front now, so the press goes to the Dock's row and the scroll
// ends; no finger lands on the Dock's own bar.
TEST(DockPointer, WhenTheBarOverTheDockGoesBeforeTheFingerTheDockTakesThePress) {
  struct Case {
    const char* what;
    const char* input;
    const char* logged;
  };
  for (const Case& c :
       {Case{"a held press", R"({"press": "left"})",
             "the Dock came to the front before the finger went down: the press goes to it"},
        Case{"a quick click", R"({"click": "left", "hold": 0.01})",
             "the Dock came to the front before the finger went down: the press goes to it"},
        Case{"the wheel", R"({"wheel": [0, -3], "precise": false})",
             "the Dock came to the front: the scroll ends"}}) {
    SCOPED_TRACE(c.what);
    HostRig rig({.changes = R"({"defaults": {"DockShowMode": "always"}})",
                 .moreApps = R"(, {"name": "Timer", "policy": "accessory", "modalBar":
                     {"children": [{"name": "start", "title": "Start", "frame": [10, 80]},
                                   {"name": "laps", "kind": "list", "frame": [100, 600],
                                    "itemCount": 40, "itemWidth": 90}]}})"});
    rig.step(R"({"present": "Timer"})", 0.5);
    ASSERT_FALSE(rig.host().isInFront()) << rig.transcript().text();
    const double x = std::string(c.what) == "the wheel" ? 300 : 50;
    rig.enterAt(x);
    rig.runFor(1);
    ASSERT_NE(rig.delegate()->surface, kSurfaceDock);
    rig.step(c.input, 0.001);
    rig.step(R"({"dismiss": "Timer"})", 0.2);
    if (rig.delegate()->pressing) rig.step(R"({"release": "left"})");
    rig.runFor(1);

    EXPECT_TRUE(rig.logHas(c.logged));
    if (x == 50) {
      EXPECT_TRUE(rig.logHas("dock: button down at x=50"));
      EXPECT_TRUE(rig.logHas("dock: button up at x=50"));
    }
    for (const auto& touch : rig.posted(kDFRFingerDown))
      EXPECT_FALSE(touch.onProgramBar) << touch.target << " at " << touch.seconds;
    EXPECT_EQ(rig.delegate()->surface, kSurfaceDock);
    EXPECT_FALSE(rig.delegate()->touchPending);
  }
}
