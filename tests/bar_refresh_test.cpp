// The refresh tick while the pointer is on the bar: the surface it chooses and
// verifies in pictures of the bar, the leave after 8 s without activity, the Dock it
// waits for, and the watch on the bar's sleep with its notice.
#include <gtest/gtest.h>

#include "barreading/BarWakefulness.h"
#include "dock/host/DockHost.h"
#include "platform/UserDefaults.h"
#include "platform/Window.h"
#include "support/Rig.h"

using testing_support::kDemoWorld;
using testing_support::Rig;

namespace {

// An accessory application whose bar, once presented, covers the whole Touch Bar.
std::string CoveringApp(const std::string& name) {
  return R"({"name": ")" + name + R"(", "bundleID": "com.example.)" + name +
         R"(", "policy": "accessory",
             "modalBar": {"children": [{"title": "Go", "frame": [300, 0, 100, 30]}]}})";
}

// The demo world with covering applications beside the demo app.
std::string WorldWithCovering(const std::vector<std::string>& names) {
  std::string apps = testing_support::kDemoApp;
  for (const auto& n : names)
    apps += ", " + CoveringApp(n);
  return R"({"apps": [)" + apps + "]}";
}

// The time of the first log line containing `piece`, in seconds since the start; -1
// when there is none.
double LogTime(const sim::Machine& m, const std::string& piece) {
  std::istringstream in(m.log());
  std::string line;
  while (std::getline(in, line))
    if (line.find(piece) != std::string::npos) return std::stod(line) - 788950800.0;
  return -1;
}

int LogCount(const sim::Machine& m, const std::string& piece) {
  int n = 0;
  for (const auto& l : m.logLines())
    n += l.find(piece) != std::string::npos;
  return n;
}

TEST(BarRefresh, TheLiveSurfaceIsConfirmedByItsBeaconAndGivenUpWhenCovered) {
  Rig p(WorldWithCovering({"Overlay"}));
  p.enterAt(500);
  const double entered = p.machine().now();
  auto d = p.delegate();
  ASSERT_EQ(d->surface, kSurfaceLive);
  p.runFor(1.5);
  const double confirmed = LogTime(p.machine(), "beacon confirmed");
  ASSERT_GT(confirmed, entered);
  EXPECT_LE(confirmed - entered, 1.5);
  EXPECT_TRUE(d->beaconSeen);
  EXPECT_FALSE(p.logHas("beacon not found"));

  // Another application's bar over the live surface: the next picture lacks the beacon.
  p.step(R"({"present": "Overlay"})");
  const double covered = p.machine().now();
  p.runFor(1.5);
  const double gaveUp = LogTime(p.machine(), "cursor is covered, choosing the surface again");
  ASSERT_GT(gaveUp, covered);
  EXPECT_LE(gaveUp - covered, 1.2);
  // The next tick chooses a cover, since that bar lies over the whole Touch Bar.
  EXPECT_GT(LogTime(p.machine(), "cover shown, "), gaveUp);
  EXPECT_EQ(d->surface, kSurfaceCover);

  // It goes away: the live surface again.
  p.step(R"({"dismiss": "Overlay"})");
  p.runFor(0.2);
  EXPECT_EQ(d->surface, kSurfaceLive);
}

TEST(BarRefresh, ALiveSurfaceWhoseBeaconWasNeverSeenStays) {
  Rig p(WorldWithCovering({"Overlay"}));
  p.enterAt(500);
  auto d = p.delegate();
  // Covered before the first verification: the beacon is never seen.
  p.step(R"({"present": "Overlay"})");
  const auto generation = d->surfaceGeneration;
  p.runFor(2.5);
  EXPECT_GE(LogCount(p.machine(), "beacon not found in the picture"), 2);
  EXPECT_FALSE(p.logHas("choosing the surface again"));
  EXPECT_EQ(d->surface, kSurfaceLive);
  EXPECT_EQ(d->surfaceGeneration, generation);
}

TEST(BarRefresh, AVerificationStartedBeforeATouchHasNoEffect) {
  Rig p(WorldWithCovering({"Overlay"}));
  p.enterAt(500);
  auto d = p.delegate();
  p.step(R"({"present": "Overlay"})");
  // A verification starts; a short touch begins and ends while its picture is taken,
  // which ends the capture without a picture.
  p.onMain([&] { d->verifySurface(); }, 0.05);
  p.onMain([&] {
    d->setTouchPending(true);
    d->setTouchPending(false);
  });
  p.runFor(0.3);
  EXPECT_TRUE(p.transcript().contains("screencapture was terminated"));
  EXPECT_FALSE(d->verifying);
  EXPECT_FALSE(p.logHas("beacon"));
  // The next one, a second later, is not disturbed.
  p.runFor(1);
  EXPECT_TRUE(p.logHas("beacon not found in the picture"));
}

TEST(BarRefresh, TheBarsUnderACoverMustStayTheSame) {
  Rig p(WorldWithCovering({"Overlay", "Other"}));
  auto first = p.world().appByName("Overlay");
  auto second = p.world().appByName("Other");
  p.onMain([&] {
    NSUserDefaults::standardUserDefaults().setObject(
        PlistValue(PlistArray{PlistValue("com.example.Overlay"), PlistValue("com.example.Other")}),
        "BackgroundBarApps");
  });
  p.step(R"({"present": "Overlay"})");
  p.enterAt(500);
  p.runFor(0.5);
  auto d = p.delegate();
  ASSERT_EQ(d->surface, kSurfaceCover);
  EXPECT_EQ(d->watchedBarApps(),
            (std::vector<ProcessID>{p.world().appByName("Demo")->pid, first->pid, second->pid}));
  // The fitting of other applications' bars would record which bars lie under the cover.
  p.onMain([&] { d->coverBarApps = std::set<ProcessID>{first->pid}; });
  p.runFor(2);
  EXPECT_EQ(d->surface, kSurfaceCover);
  EXPECT_FALSE(p.logHas("choosing the surface again"));

  p.step(R"({"present": "Other"})");
  // A touch while a verification reads the bars makes its result stale.
  p.onMain([&] { d->verifySurface(); }, 0.002);
  p.onMain([&] {
    d->setTouchPending(true);
    d->setTouchPending(false);
  });
  p.runFor(0.1);
  EXPECT_FALSE(d->verifying);
  EXPECT_FALSE(p.logHas("choosing the surface again"));
  p.runFor(1.5);
  EXPECT_TRUE(p.logHas("the bars under the cover changed, choosing the surface again"));
  EXPECT_EQ(d->surface, kSurfaceCover) << "a new cover over both bars";
}

TEST(BarRefresh, TheLiveButtonsAreReadAgainEveryHalfSecond) {
  Rig p(kDemoWorld);
  p.enterAt(500);
  auto d = p.delegate();
  p.runFor(0.3);
  ASSERT_TRUE(d->buttonFrames);
  EXPECT_EQ((*d->buttonFrames)[0], CGRect(40, 0, 80, 30));
  // The application moves its button.
  p.step(R"({"moveElement": "Demo", "element": "Play", "frame": [20, 0, 80, 30]})");
  p.runFor(0.7);
  EXPECT_EQ((*d->buttonFrames)[0], CGRect(20, 0, 80, 30));
}

TEST(BarRefresh, EightSecondsWithoutActivityLeaveTheBarExceptInADiagnosticRun) {
  for (bool diagnostic : {false, true}) {
    SCOPED_TRACE(diagnostic ? "diagnostic run" : "regular run");
    Rig p(kDemoWorld);
    p.enterAt(500);
    auto d = p.delegate();
    if (diagnostic) p.onMain([&] { d->debugRun = true; });
    p.moveTo(520);
    const double moved = p.machine().now();
    p.runUntil(moved + 7.99);
    EXPECT_TRUE(d->inBar);
    p.runUntil(moved + 8.2);
    EXPECT_EQ(d->inBar, diagnostic);
    if (!diagnostic) {
      const double left = LogTime(p.machine(), "leave bar");
      EXPECT_GT(left - moved, 8);
      EXPECT_LE(left - moved, 8.15);
    }
  }
}

// The Dock is on and wanted, but the bar shows only F1 to F12: it is presented and not
// in front yet.
TEST(BarRefresh, WithTheDockOnItsWayTheTickWaitsForItUpToOneSecond) {
  const std::string world =
      testing_support::WorldWith(kDemoWorld, R"({"bar": {"mode": "functionKeys"}})");
  const testing_support::RigOptions options{.world = world, .arguments = {"--dock"}};
  struct Case {
    double wantedAgo;
    bool waits;
  };
  for (const Case& c : {Case{0.5, true}, Case{1.1, false}}) {
    SCOPED_TRACE(c.wantedAgo);
    Rig p(options);
    p.enterAt(500);
    auto d = p.delegate();
    ASSERT_TRUE(d->dock);
    ASSERT_TRUE(d->dock->isWanted());
    ASSERT_FALSE(d->dock->isInFront());
    p.onMain([&] {
      d->hideSurface();
      d->dockWantedSince = CFAbsoluteTimeGetCurrent() - c.wantedAgo;
      d->refresh();
    });
    EXPECT_EQ(d->surface, c.waits ? kSurfaceNone : kSurfaceLive);
  }
  // A Dock marked covered is not waited for.
  Rig p(options);
  p.enterAt(500);
  auto d = p.delegate();
  p.onMain([&] {
    d->hideSurface();
    d->dockCovered = true;
    d->dockWantedSince = CFAbsoluteTimeGetCurrent() - 0.5;
    d->refresh();
  });
  EXPECT_EQ(d->surface, kSurfaceLive);
}

TEST(BarRefresh, TheTickPutsAWanderedCursorBack) {
  Rig p(kDemoWorld);
  p.enterAt(500);
  p.onMain([&] { p.world().wheel(0, 2, false); });
  p.onMain([&] { p.world().movePointer(0, -50); });
  ASSERT_TRUE(p.delegate()->cursorWandered);
  p.runFor(1.1);
  EXPECT_DOUBLE_EQ(p.world().input.location.y, 51) << "the wheel is still in use";
  p.runFor(0.3);
  EXPECT_DOUBLE_EQ(p.world().input.location.y, 1);
}

TEST(BarSleep, TheBarsSleepIsLoggedOnceWithANoticeAboveTheBottomOfTheScreen) {
  Rig p(kDemoWorld);
  p.enterAt(500);
  auto d = p.delegate();
  p.onMain([&] { p.world().bar.sleep(); });
  p.runFor(1);
  EXPECT_EQ(LogCount(p.machine(),
                     "the Touch Bar has gone to sleep; it ignores touches until a key is "
                     "pressed"),
            1);
  EXPECT_TRUE(d->barAsleep);
  ASSERT_TRUE(d->asleepNotice);
  NSPanel& notice = *d->asleepNotice;
  EXPECT_TRUE(notice.isVisible());
  EXPECT_TRUE(
      p.transcript().contains("level 1000, ignores the mouse showing “Touch Bar "
                              "已休眠，按一下键盘任意键（如 Shift）唤醒”"));

  // The box: the label with 14 points on either side and 8 above and below.
  auto box = notice.contentView();
  ASSERT_TRUE(box && box->layer());
  ASSERT_EQ(box->subviews().size(), 1u);
  auto label = std::dynamic_pointer_cast<NSTextField>(box->subviews()[0]);
  ASSERT_TRUE(label);
  EXPECT_EQ(label->stringValue(), "Touch Bar 已休眠，按一下键盘任意键（如 Shift）唤醒");
  EXPECT_EQ(label->fontSize(), 13);
  EXPECT_EQ(label->fontWeight(), NSFontWeight::Medium);
  EXPECT_EQ(label->textColor(), CGColor::white(1));
  const CGSize text = label->frame().size;
  EXPECT_GT(text.width, 100);
  EXPECT_EQ(label->frame().origin, (CGPoint{14, 8}));
  EXPECT_EQ(box->frame(), CGRect(0, 0, text.width + 28, text.height + 16));
  EXPECT_EQ(box->layer()->backgroundColor(), (CGColor{0, 0, 0, 0.78}));
  EXPECT_EQ(box->layer()->cornerRadius(), 9);

  // Centred on the built-in screen (1440 points wide), 102 points above its bottom.
  EXPECT_EQ(notice.frame(), CGRect((1440 - box->frame().width()) / 2, 102, box->frame().width(),
                                   box->frame().height()));
  EXPECT_EQ(notice.styleMask(), NSWindowStyleMaskNonactivatingPanel);
  EXPECT_EQ(notice.level(), 1000);
  EXPECT_EQ(notice.collectionBehavior(), 0x111u);
  EXPECT_FALSE(notice.isOpaque());
  EXPECT_FALSE(notice.hasShadow());
  EXPECT_FALSE(notice.isReleasedWhenClosed());
  EXPECT_FALSE(notice.hidesOnDeactivate());
  EXPECT_EQ(notice.backgroundColor(), CGColor::clear());
  EXPECT_TRUE(notice.ignoresMouseEvents());

  // A key wakes the bar: one line, and the notice goes.
  p.onMain([&] { p.world().keyDown(56, 0); });
  p.runFor(0.5);
  EXPECT_EQ(LogCount(p.machine(), "the Touch Bar is awake again"), 1);
  EXPECT_FALSE(notice.isVisible());
  EXPECT_FALSE(d->barAsleep);
}

TEST(BarSleep, LeavingTheBarTakesTheNoticeAway) {
  Rig p(kDemoWorld);
  p.enterAt(500);
  auto d = p.delegate();
  p.onMain([&] { p.world().bar.sleep(); });
  p.runFor(0.3);
  ASSERT_TRUE(d->asleepNotice && d->asleepNotice->isVisible());
  p.onMain([&] { d->leaveBar(); });
  EXPECT_FALSE(d->asleepNotice->isVisible());
  EXPECT_FALSE(d->barAsleep);
  // Back on the bar, still asleep: noticed and shown again.
  p.enterAt(500);
  EXPECT_EQ(LogCount(p.machine(), "the Touch Bar has gone to sleep"), 2);
  EXPECT_TRUE(d->asleepNotice->isVisible());
}

TEST(BarSleep, ADiagnosticRunLogsTheSleepButShowsNoNotice) {
  Rig p(kDemoWorld);
  p.enterAt(500);
  auto d = p.delegate();
  p.onMain([&] {
    d->debugRun = true;
    p.world().bar.sleep();
  });
  p.runFor(0.3);
  EXPECT_TRUE(p.logHas("the Touch Bar has gone to sleep"));
  EXPECT_FALSE(d->asleepNotice);
}

TEST(BarSleep, TheWakefulnessTextNamesBrightnessStatusAndTheLatestKey) {
  Rig p(testing_support::WorldWith(kDemoWorld, R"({"bar": {"nits": 183.4}})"));
  p.onMain([&] { p.world().keyDown(0, 0); }, 2);
  p.onMain([&] { p.world().setModifiers(NSEventModifierFlagShift); }, 3);
  std::string awake, asleep;
  p.onMain([&] {
    awake = BarWakefulness();
    p.world().bar.sleep();
    asleep = BarWakefulness();
  });
  EXPECT_EQ(awake, "bar at 183 nits, status 0, 3 s since a key");
  EXPECT_EQ(asleep, "bar at 183 nits, status 4, 3 s since a key");
}

}  // namespace
