// The Dock host in Mirelo on the simulated machine: the settings applied from the user
// defaults and which changes reach the delegate, the questions the delegate asks, the
// bar brought to the front, and the shift between the pointer's bar x and the Dock
// view's x.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "support/DockHostRig.h"

using dock_testing::HostRig;

namespace {

TEST(DockHost, EachSettingReachesTheDockAndOnlyTheEnabledStateAndShowModeAreToldOnce) {
  struct Case {
    const char* defaults;
    std::function<bool(HostRig&)> applied;
    int changes;
  };
  const std::vector<Case> cases = {
      {R"({"DockHoldToQuit": 0.5})", [](HostRig& r) { return r.row().holdSeconds == 0.5; }, 0},
      {R"({"DockDoubleTapHides": false})", [](HostRig& r) { return !r.row().doubleTapHides; }, 0},
      {R"({"DockIconGap": 12})", [](HostRig& r) { return r.row().gap() == 12; }, 0},
      {R"({"DockKeptPlace": "right", "DockTrashPlace": "hidden"})",
       [](HostRig& r) {
         return r.row().places() ==
                DockRow::Places{KeptPlace::right, OpenPlace::left, TrashPlace::hidden};
       },
       0},
      {R"({"DockShowPinned": false})",
       [](HostRig& r) { return !r.controller().model->showsClosedKept; }, 0},
      {R"({"DockShowBreakButton": false, "DockShowFitButton": true})",
       [](HostRig& r) {
         return !r.controller().showsBreakButton() && r.controller().showsFitButton();
       },
       0},
      // The break is at least 5 s.
      {R"({"DockBreakSeconds": 2})", [](HostRig& r) { return r.controller().breakSeconds == 5; },
       0},
      {R"({"DockBreakSeconds": 4.9})", [](HostRig& r) { return r.controller().breakSeconds == 5; },
       0},
      {R"({"DockBreakSeconds": 5.1})",
       [](HostRig& r) { return r.controller().breakSeconds == 5.1; }, 0},
      // A change of what the Dock yields to reaches the delegate through the controller.
      {R"({"DockYieldToFn": false})", [](HostRig& r) { return !r.controller().yieldsToFn(); }, 1},
      {R"({"DockShowMode": "always"})", [](HostRig& r) { return r.host().isAlwaysShown(); }, 1},
      // Another string reads as operate: nothing changed.
      {R"({"DockShowMode": "sometimes"})", [](HostRig& r) { return !r.host().isAlwaysShown(); }, 0},
      {R"({"DockEnabled": false})",
       [](HostRig& r) { return !r.host().isEnabled() && !r.controller().started(); }, 1},
      {R"({"ScrollGain": 2})", [](HostRig& r) { return r.controller().started(); }, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.defaults);
    HostRig rig;
    ASSERT_TRUE(rig.controller().started());
    rig.changes = 0;
    rig.setDefaults(c.defaults);
    EXPECT_TRUE(c.applied(rig));
    EXPECT_EQ(rig.changes, c.changes);
  }
}

TEST(DockHost, SwitchingTheShowModeBackAndForthTellsEachSwitchOnceAndShowsTheDockWhileAlways) {
  HostRig rig;
  EXPECT_FALSE(rig.dockOnBar());
  rig.setDefaults(R"({"DockShowMode": "always"})", 0.1);
  EXPECT_EQ(rig.changes, 1);
  // The delegate arranged the bars again: the Dock shows with the pointer away.
  EXPECT_TRUE(rig.host().isWanted());
  EXPECT_TRUE(rig.dockOnBar());
  rig.setDefaults(R"({"DockShowMode": "operate"})", 0.1);
  EXPECT_EQ(rig.changes, 2);
  EXPECT_FALSE(rig.host().isWanted());
  EXPECT_FALSE(rig.dockOnBar());
}

TEST(DockHost, DisabledOrWithoutTheSystemsCallsTheDockIsNeverWanted) {
  struct Case {
    const char* name;
    const char* changes;
  };
  for (const Case& c : {Case{"DockEnabled false", R"({"defaults": {"DockEnabled": false}})"},
                        Case{"no private calls", R"({"bar": {"privateMethods": false}})"}}) {
    SCOPED_TRACE(c.name);
    HostRig rig({.changes = c.changes});
    const int presented = rig.times("Mirelo presented bar “local.mirelo.dock”");
    rig.onMain([&] { rig.host().setWanted(true); });
    EXPECT_FALSE(rig.host().isEnabled());
    EXPECT_FALSE(rig.host().isWanted());
    EXPECT_FALSE(rig.controller().started());
    EXPECT_EQ(rig.times("Mirelo presented bar “local.mirelo.dock”"), presented);
    EXPECT_FALSE(rig.host().isInFront());
  }
}

TEST(DockHost, EnablingAgainStartsTheDockAndTellsTheDelegate) {
  HostRig rig({.changes = R"({"defaults": {"DockEnabled": false, "DockShowMode": "always"}})"});
  EXPECT_FALSE(rig.controller().started());
  rig.setDefaults(R"({"DockEnabled": true})", 0.1);
  EXPECT_EQ(rig.changes, 1);
  EXPECT_TRUE(rig.controller().started());
  EXPECT_TRUE(rig.dockOnBar());
  EXPECT_TRUE(rig.host().isInFront());
}

TEST(DockHost, TheDockIsInFrontOnlyWhilePresentedAndShowing) {
  // A timer that can put a bar of its own over the whole bar.
  HostRig rig({.changes = R"({"defaults": {"DockShowMode": "always"}})",
               .moreApps = R"(, {"name": "Timer", "policy": "accessory", "modalBar":
                   {"children": [{"name": "start", "title": "Start", "frame": [10, 80]}]}})"});
  EXPECT_TRUE(rig.host().isInFront());
  rig.step(R"({"present": "Timer"})");
  EXPECT_TRUE(rig.controller().presented());
  EXPECT_FALSE(rig.host().isInFront());
  // Brought to the front: presented again, over it.
  const int presented = rig.times("Mirelo presented bar “local.mirelo.dock”");
  rig.onMain([&] { rig.host().bringToFront(); });
  EXPECT_EQ(rig.times("Mirelo presented bar “local.mirelo.dock”"), presented + 1);
  EXPECT_TRUE(rig.host().isInFront());
  // A bar that shows only F1 to F12 hides it.
  rig.step(R"({"mode": "functionKeys"})");
  EXPECT_TRUE(rig.controller().presented());
  EXPECT_FALSE(rig.host().isInFront());
}

TEST(DockHost, BringingToTheFrontBeforeAnyPresentationDoesNothing) {
  HostRig rig;
  ASSERT_FALSE(rig.controller().presented());
  rig.onMain([&] { rig.host().bringToFront(); });
  EXPECT_EQ(rig.times("Mirelo presented bar “local.mirelo.dock”"), 0);
  EXPECT_EQ(rig.times("Mirelo dismissed bar “local.mirelo.dock”"), 0);
  EXPECT_FALSE(rig.controller().presented());
}

// On the bar the Dock view starts at its left end; moved 30 points right (as a system
// that put something before it would), the targets and the pointer's x shift by that
// much, both ways.
TEST(DockHost, TargetFramesAndHostXAreInverseShiftsByWhereTheDockViewStarts) {
  HostRig rig({.changes = R"({"defaults": {"DockShowMode": "always"}})"});
  ASSERT_TRUE(rig.dockOnBar());
  for (double offset : {0.0, 30.0}) {
    SCOPED_TRACE(offset);
    std::vector<CGRect> targets, frames;
    std::vector<double> hostX;
    rig.onMain([&] {
      auto& view = *rig.controller().view;
      const CGRect frame = view.frame();
      view.setFrame(frame.offsetBy(offset, 0));
      targets = rig.controller().targets();
      frames = rig.host().targetFrames();
      for (const CGRect& r : frames)
        hostX.push_back(rig.host().hostXForBarX(r.minX()));
      view.setFrame(frame);
    });
    ASSERT_GT(targets.size(), 3u);
    ASSERT_EQ(frames.size(), targets.size());
    for (std::size_t i = 0; i < targets.size(); ++i) {
      EXPECT_EQ(frames[i], targets[i].offsetBy(offset, 0));
      EXPECT_EQ(hostX[i], targets[i].minX());
    }
  }
}

// The host observes the defaults once however often it is started, and stops observing
// them when it goes.
TEST(DockHost, ItObservesTheDefaultsOnceAndNoLongerOnceItIsGone) {
  testing_support::Rig rig(testing_support::WorldWith(testing_support::kDemoWorld,
                                                      R"({"defaults": {"DockEnabled": false}})"));
  auto observers = [&] {
    const auto& counts = rig.world().program().notificationObservers;
    auto it = counts.find(NSUserDefaultsDidChangeNotification);
    return it == counts.end() ? 0 : it->second;
  };
  const int before = observers();
  auto host = std::make_unique<DockHost>();
  host->allowsPrompts = false;
  rig.onMain([&] { host->start(); });
  EXPECT_EQ(observers(), before + 1);
  rig.onMain([&] { host->start(); });
  EXPECT_EQ(observers(), before + 1);
  rig.onMain([&] { host.reset(); });
  EXPECT_EQ(observers(), before);
}

TEST(DockHost, ATapOnTheTrayItemWhileTheDockIsNotWantedReachesTheDelegate) {
  HostRig rig;
  ASSERT_FALSE(rig.host().isWanted());
  auto item =
      sim::FindElement(rig.world().controlStrip->bar, "tray:program:" + DockController::trayID);
  ASSERT_TRUE(item);
  rig.step(R"({"tap": )" + std::to_string(item->frame.midX()) + "}", 0.1);
  // The delegate began the finger operation: the Dock is wanted and shows.
  EXPECT_GT(rig.delegate()->fingerOperateUntil, rig.delegate()->fingerOperateBegan);
  EXPECT_TRUE(rig.host().isWanted());
  EXPECT_TRUE(rig.dockOnBar());
}

}  // namespace
