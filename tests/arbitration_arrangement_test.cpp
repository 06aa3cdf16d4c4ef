// The arrangement of the bars: the shield over operate bars while the pointer is away,
// the info bars raised over it, the check that the shield is still on top, what
// entering the bar and disabling do, and the Dock's share.
#include <gtest/gtest.h>

#include <set>

#include "arbitration/ShieldView.h"
#include "barreading/BarPicture.h"
#include "dock/host/DockHost.h"
#include "support/BarApps.h"

using bar_apps::kRoles;
using bar_apps::kTunes;
using bar_apps::kWeather;
using bar_apps::LogTimes;
using testing_support::Rig;
using testing_support::RigOptions;
using testing_support::WorldWith;

namespace {

// Tunes bringing its bar up on its own at these times.
std::string TunesAt(const std::string& times) {
  return WorldWith(kTunes, R"({"presentAt": )" + times + "}");
}

const std::string kEditorBase = "Editor";

// The program's shield is the front-most bar, over the base layout.
bool ShieldInFront(Rig& rig) {
  return rig.world().bar.ownerLabel() == "Mirelo (bar “shield”), over " + kEditorBase;
}

// The distinct times of the shield-on-top checks, sampled every half second for
// `seconds`.
std::vector<double> CoverChecks(Rig& rig, double seconds) {
  std::set<double> seen;
  for (double t = 0; t < seconds; t += 0.5) {
    rig.runFor(0.5);
    if (rig.delegate()->lastCoverCheck != 0)
      seen.insert(rig.delegate()->lastCoverCheck - bar_apps::kRunStart);
  }
  return {seen.begin(), seen.end()};
}

std::vector<double> Gaps(const std::vector<double>& times) {
  std::vector<double> gaps;
  for (std::size_t i = 1; i < times.size(); ++i)
    gaps.push_back(times[i] - times[i - 1]);
  return gaps;
}

}  // namespace

TEST(BarArrangement, AwayFromTheBarAnOperateBarGoesUnderTheShieldAndInfoBarsComeOverIt) {
  Rig rig(
      RigOptions{.world = bar_apps::World(kWeather + "," + TunesAt("[1.5]"), kRoles), .settle = 3});
  auto d = rig.delegate();
  EXPECT_TRUE(rig.logHas("idle: covering Tunes"));
  EXPECT_TRUE(rig.logHas("bringing to the front: Weather"));
  EXPECT_TRUE(d->shieldUp);
  // The weather app's tray button was pressed: its bar is in front of the shield.
  EXPECT_TRUE(rig.transcriptHas("Weather: “22°” pressed through accessibility"));
  EXPECT_EQ(rig.world().bar.ownerLabel(), "Weather, over the whole bar");
  EXPECT_EQ(d->barsUp, (std::set<std::string>{"com.example.tunes", "com.example.weather"}));

  // Without the weather bar the shield shows the bar beneath: Editor's, not Tunes'.
  rig.step(R"({"dismiss": "Weather"})");
  EXPECT_TRUE(ShieldInFront(rig));
  const std::string profile = ColumnProfile(*rig.world().picture());
  EXPECT_TRUE(profile[2 * 40] & 1) << "Save shows";
  EXPECT_FALSE(profile[2 * 590] & 1) << "Tunes' Play does not";
  // The shield is clear: its view lets the bar beneath show and takes touches.
  EXPECT_EQ(d->shieldView->layer()->backgroundColor(), CGColor::white(0, 0.01));

  // Tunes takes its bar down: the shield goes at the next tick.
  rig.step(R"({"dismiss": "Tunes"})", 1.1);
  EXPECT_TRUE(rig.logHas("idle: no operate bar up any more, uncovering"));
  EXPECT_FALSE(d->shieldUp);
  EXPECT_EQ(rig.world().bar.ownerLabel(), kEditorBase);
}

TEST(BarArrangement, AnOperateBarThatComesUpSoonAfterASyntheticTouchIsCoveredOnlyThreeSecondsOn) {
  for (bool touch : {false, true}) {
    SCOPED_TRACE(touch);
    Rig rig(RigOptions{.world = bar_apps::World(TunesAt("[1.5]"), kRoles), .settle = 0.2});
    if (touch) {
      // A click on Save ends at about 1.3 s; the pointer leaves at once.
      rig.runUntil(0.9);
      rig.enterAt(40);
      rig.runFor(0.2);
      rig.step(R"({"click": "left", "hold": 0.05})", 0.5);
      rig.step(R"({"move": [0, -100]})");
      ASSERT_FALSE(rig.delegate()->inBar);
    }
    rig.runUntil(6);
    const double touched = rig.delegate()->lastTouch - bar_apps::kRunStart;
    auto covered = LogTimes(rig, "idle: covering Tunes");
    ASSERT_EQ(covered.size(), 1u);
    if (touch) {
      // At the first role tick at least 3 s after the touch.
      EXPECT_GE(covered[0], touched + 3);
      EXPECT_LE(covered[0], touched + 4.1);
    } else {
      // At the first role tick after Tunes came up.
      EXPECT_GE(covered[0], 2);
      EXPECT_LE(covered[0], 2.1);
    }
  }
}

TEST(BarArrangement, TheShieldIsCheckedEveryTenSecondsEveryTwoWhileTypingNeverUnderAnInfoBar) {
  struct Case {
    const char* name;
    bool typing, weather;
    double interval;  // checks come at the first role tick after it
  };
  for (const Case& c : {Case{"idle", false, false, 10}, Case{"typing", true, false, 2},
                        Case{"under an info bar", false, true, 0}}) {
    SCOPED_TRACE(c.name);
    Rig rig(RigOptions{
        .world = bar_apps::World((c.weather ? kWeather + "," : "") + TunesAt("[0.2]"), kRoles,
                                 R"({"defaults": {"ShowCandidatesWhileTyping": true}})"),
        .settle = 2.5});
    ASSERT_TRUE(rig.delegate()->shieldUp);
    if (c.typing) {
      std::string keys;
      for (int i = 0; i < 24; ++i)
        keys += (i ? "," : "") + std::string(R"({"at": )") + std::to_string(i) + R"(, "key": "k"})";
      rig.schedule("[" + keys + "]");
    }
    auto checks = CoverChecks(rig, 24);
    if (c.weather) {
      EXPECT_TRUE(checks.empty());
      continue;
    }
    // The first check follows the covering at once: the front application is new to it.
    ASSERT_GE(checks.size(), 3u);
    EXPECT_LE(checks[0], 3.1);
    for (double gap : Gaps(checks)) {
      EXPECT_GE(gap, c.interval - 0.01);
      EXPECT_LE(gap, c.interval + 1.01);
    }
  }
}

TEST(BarArrangement, AChangeOfTheOperateBarsOrOfTheFrontApplicationBringsTheCheckDownToASecond) {
  Rig rig(RigOptions{.world = bar_apps::World(TunesAt("[0.2]") + R"(,
      {"name": "Mail", "bundleID": "com.example.mail", "bar": {"children": [{"title": "Send"}]}})",
                                              kRoles),
                     .settle = 4.5});
  auto d = rig.delegate();
  const double checked = d->lastCoverCheck;
  ASSERT_NE(checked, 0);
  // Tunes lays its bar out again: its contents change, seen at the next inspection,
  // which checks at once.
  double changed = rig.now();
  rig.step(R"({"moveElement": "Tunes", "element": "play", "frame": [560, 0, 80, 30]})", 1.1);
  EXPECT_GT(d->lastCoverCheck - bar_apps::kRunStart, changed);
  const double afterMove = d->lastCoverCheck;
  rig.runFor(3);
  EXPECT_EQ(d->lastCoverCheck, afterMove) << "no change, no check";
  changed = rig.now();
  rig.step(R"({"activate": "Mail"})", 1.1);
  EXPECT_GT(d->lastCoverCheck - bar_apps::kRunStart, changed);
}

TEST(BarArrangement,
     AnOperateBarThatComesBackOverTheShieldIsCoveredWhenItFitsAtLeastNinetyPercent) {
  // Tunes' bar comes up over the shield again at 4 s: `drawn` of its buttons show in the
  // picture, one frame shows nothing (an empty group).
  struct Case {
    int drawn;
    bool covered;
  };
  for (const Case& c : {Case{9, true}, Case{8, false}}) {
    SCOPED_TRACE(c.drawn);
    std::string children = R"({"name": "blank", "kind": "group", "frame": [250, 40]})";
    for (int i = 0; i < c.drawn; ++i)
      children += R"(, {"title": "B)" + std::to_string(i) + R"(", "frame": [)" +
                  std::to_string(300 + 60 * i) + ", 50]}";
    const std::string tunes = R"({"name": "Tunes", "bundleID": "com.example.tunes",
        "policy": "accessory", "presentAt": [0.2, 4], "modalBar": {"children": [)" +
                              children + "]}}";
    Rig rig(RigOptions{.world = bar_apps::World(tunes, kRoles), .settle = 15});
    const std::string fit = c.drawn == 9 ? "0.90" : "0.89";
    EXPECT_EQ(rig.logHas("idle: an operate bar came up over the cover again (fit " + fit +
                         "), covering it"),
              c.covered);
    EXPECT_EQ(ShieldInFront(rig), c.covered);
    EXPECT_EQ(rig.world().bar.ownerLabel() == "Tunes, over the whole bar", !c.covered);
  }
}

TEST(BarArrangement, DisablingTakesTheShieldAwayAndKeepsTheDockOnlyWhenAlwaysShownAndNotTyping) {
  struct Case {
    bool always, typing, dockWanted;
  };
  for (const Case& c :
       {Case{false, false, false}, Case{true, false, true}, Case{true, true, false}}) {
    SCOPED_TRACE(testing::Message() << "always " << c.always << ", typing " << c.typing);
    Rig rig(RigOptions{.world = bar_apps::World(
                           TunesAt("[0.2]"), kRoles,
                           std::string(R"({"defaults": {"ShowCandidatesWhileTyping": true, )") +
                               R"("DockEnabled": true, "DockShowMode": ")" +
                               (c.always ? "always" : "operate") + "\"}}"),
                       .arguments = {"--dock"},
                       .settle = 2});
    auto d = rig.delegate();
    ASSERT_TRUE(d->shieldUp);
    if (c.typing) rig.step(R"({"key": "a"})");
    rig.step(R"({"menu": ["启用"]})");
    EXPECT_FALSE(d->shieldUp);
    EXPECT_EQ(d->dock->isWanted(), c.dockWanted);
    // The shield is gone; what stays up of the program's is the Dock's bar, if anything.
    EXPECT_EQ(rig.programBarPresented(), c.dockWanted);
    EXPECT_EQ(d->postedOperating, false);
  }
}

TEST(BarArrangement, NothingIsRearrangedWhileThePointerRestsOnAnInfoBarsItem) {
  Rig rig(bar_apps::World(kWeather + "," + kTunes, kRoles));
  rig.step(R"({"cooperate": "Weather", "holdOver": [[150, 250]]})");
  rig.runUntil(1.5);
  rig.enterAt(200);
  rig.runFor(0.3);
  auto d = rig.delegate();
  ASSERT_TRUE(d->infoHover);
  rig.step(R"({"present": "Tunes"})", 2);
  // The inspection saw Tunes come up, but the weather bar stays in front.
  EXPECT_EQ(d->barsUp, (std::set<std::string>{"com.example.tunes", "com.example.weather"}));
  EXPECT_FALSE(rig.logHas("bringing to the front: Tunes"));
  EXPECT_FALSE(rig.logHas("idle: covering"));
  EXPECT_FALSE(d->shieldUp);
}

TEST(BarArrangement, OnTheBarTheShieldGoesAndOperateBarsComeOverAnInfoBarThatDoesNotYield) {
  struct Case {
    const char* weather;  // how the weather app answers
    bool dock;            // the Dock is on
    bool raised;
  };
  for (const Case& c : {Case{"silent", false, true}, Case{"answers", false, false},
                        Case{"silent", true, true}, Case{"answers", true, false}}) {
    SCOPED_TRACE(testing::Message() << c.weather << (c.dock ? ", the Dock on" : ""));
    Rig rig(RigOptions{
        .world = bar_apps::World(kWeather + "," + TunesAt("[0.2]"), kRoles),
        .arguments = c.dock ? std::vector<std::string>{"--dock"} : std::vector<std::string>{},
        .settle = 2.5});
    auto d = rig.delegate();
    if (std::string(c.weather) == "answers") rig.step(R"({"cooperate": "Weather"})");
    ASSERT_TRUE(d->shieldUp);
    const std::string dockPresented = "Mirelo presented bar “local.mirelo.dock”";
    const auto before = rig.transcript().matching(dockPresented).size();
    rig.enterAt(600);
    rig.runFor(0.5);
    EXPECT_FALSE(d->shieldUp);
    EXPECT_EQ(rig.logHas("bringing to the front: Tunes"), c.raised);
    if (c.dock) {
      // Wanted on entering, then raised with the operate bars: presented a second time.
      EXPECT_EQ(rig.transcript().matching(dockPresented).size() - before, c.raised ? 2u : 1u);
      continue;
    }
    if (c.raised) {
      // Tunes came over the weather bar; the pointer shows on a cover of it.
      EXPECT_EQ(d->surface, kSurfaceCover);
      EXPECT_TRUE(rig.logHas("full-width bar of com.example.tunes: 4 frames"));
    }
  }
}

TEST(BarArrangement, AnInfoBarComingUpWhileOperatingIsCoveredByTheOperateBars) {
  Rig rig(RigOptions{
      .world = bar_apps::World(
          WorldWith(kWeather, R"({"modalPresented": false})") + "," + TunesAt("[0.2]"), kRoles),
      .settle = 2.5});
  rig.enterAt(600);
  rig.runFor(1.5);
  auto d = rig.delegate();
  ASSERT_TRUE(d->isOperating());
  rig.step(R"({"present": "Weather"})", 1.1);
  EXPECT_TRUE(rig.logHas("operating: an info bar came up over the operate bars"));
  EXPECT_TRUE(rig.logHas("bringing to the front: Tunes"));
  rig.runFor(1);
  const auto& front = rig.world().bar.modalStack().back();
  ASSERT_TRUE(front.app);
  EXPECT_EQ(front.app->name, "Tunes");
}

// The Dock is turned on while the pointer is on the bar: the change reaches the
// delegate, which wants the Dock and steps the live surface aside for it. With the bar
// showing only F1 to F12 the Dock is presented but not in front: the refresh waits for
// it up to a second, then shows the live surface again; raised once the bar shows more,
// the Dock is in front and is the surface.
TEST(BarArrangement, TheDocksChangeHidesTheLiveSurfaceSoThatTheDockShows) {
  Rig rig(RigOptions{.world = bar_apps::World("", "{}",
                                              R"({"bar": {"mode": "functionKeys"},
                                                  "defaults": {"DockEnabled": false}})"),
                     .arguments = {"--dock"}});
  rig.enterAt(500);
  rig.runFor(0.3);
  auto d = rig.delegate();
  ASSERT_EQ(d->surface, kSurfaceLive);
  rig.step(R"({"defaults": {"DockEnabled": true}})");
  // Operating: the Dock is wanted now, the live surface steps aside for it, and the
  // refresh waits for it up to a second.
  EXPECT_TRUE(d->dock->isWanted());
  EXPECT_EQ(d->surface, kSurfaceNone);
  rig.runFor(0.5);
  EXPECT_EQ(d->surface, kSurfaceNone);
  rig.runFor(0.7);
  EXPECT_EQ(d->surface, kSurfaceLive);
  // The bar shows more again; with the surface hidden and the Dock raised, the next
  // tick shows the Dock.
  rig.step(R"({"mode": "appWithControlStrip"})");
  rig.onMain(
      [&] {
        d->hideSurface();
        d->raiseDock();
      },
      0.3);
  EXPECT_TRUE(d->dock->isInFront());
  EXPECT_EQ(d->surface, kSurfaceDock);
}
