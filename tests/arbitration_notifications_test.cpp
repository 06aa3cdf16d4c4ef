// The notifications between Mirelo and cooperating applications: the operating state,
// the pointer's positions, the handshake with an info application, and the remembered
// picture of the operate bars.
#include <gtest/gtest.h>

#include "support/BarApps.h"

using bar_apps::kRoles;
using bar_apps::kTunes;
using bar_apps::kWeather;
using bar_apps::LogTimes;
using bar_apps::TranscriptTimes;
using testing_support::Rig;
using testing_support::RigOptions;
using testing_support::WorldWith;

namespace {

const std::string kOperating1 = "notification local.mirelo.operating “1” from Mirelo";
const std::string kOperating0 = "notification local.mirelo.operating “0” from Mirelo";
const std::string kPointer = "notification local.mirelo.pointer “";
const std::string kGone = "notification local.mirelo.pointer “-1” from Mirelo";

// Weather up with its role, answering Mirelo's positions after `answerAfter` seconds:
// it holds its bar over Today (150 ... 250).
struct WeatherRig : Rig {
  explicit WeatherRig(double answerAfter = 0.005, const std::string& apps = kWeather)
      : Rig(RigOptions{.world = bar_apps::World(apps, kRoles), .settle = 1.5}) {
    step(R"({"cooperate": "Weather", "holdOver": [[150, 250]], "answerAfter": )" +
         std::to_string(answerAfter) + "}");
  }
};

}  // namespace

TEST(BarNotifications, WhileOperatingTheStateIsPostedEveryFiveToSixSecondsAndZeroOnce) {
  Rig rig(bar_apps::World(""));
  rig.enterAt(500);
  // Keep the pointer busy for 20 s, so that it stays on the bar.
  for (int i = 0; i < 10; ++i)
    rig.step(R"({"move": [)" + std::to_string(i % 2 ? 3 : -3) + ", 0]}", 2);
  const auto ones = TranscriptTimes(rig, kOperating1);
  ASSERT_GE(ones.size(), 4u);
  for (std::size_t i = 1; i < ones.size(); ++i) {
    EXPECT_GT(ones[i] - ones[i - 1], 5);
    EXPECT_LE(ones[i] - ones[i - 1], 6.01);
  }
  const std::size_t zerosBefore = TranscriptTimes(rig, kOperating0).size();
  rig.step(R"({"move": [0, -100]})", 12);
  EXPECT_EQ(TranscriptTimes(rig, kOperating0).size(), zerosBefore + 1);
  EXPECT_EQ(TranscriptTimes(rig, kOperating1).size(), ones.size());
}

TEST(BarNotifications, PositionsGoOutAtMostSixtyTimesASecondTheLastAlwaysDelivered) {
  WeatherRig rig;
  rig.enterAt(200);
  rig.runFor(0.5);
  ASSERT_TRUE(rig.delegate()->infoHover);
  const std::size_t before = rig.transcript().matching(kPointer).size();
  const double start = rig.now();
  // Three moves 5 ms apart: one post at once, one 1/60 s after it, none for the third.
  rig.script(R"([{"at": 0, "move": [2, 0]}, {"at": 0.005, "move": [2, 0]},
                 {"at": 0.01, "move": [2, 0]}])",
             0.1);
  auto times = TranscriptTimes(rig, kPointer);
  times.erase(times.begin(), times.begin() + static_cast<long>(before));
  ASSERT_EQ(times.size(), 2u);
  EXPECT_NEAR(times[0], start, 0.0015);
  EXPECT_NEAR(times[1] - times[0], 1.0 / 60, 0.0015);
  // The delayed post carries the last position: the pointer's bar x, then the screen x.
  const std::string last = rig.transcript().matching(kPointer).back();
  char expected[64];
  std::snprintf(expected, sizeof expected, "“%.1f %.1f”", rig.delegate()->barX,
                rig.world().input.location.x);
  EXPECT_NE(last.find(expected), std::string::npos) << last;
}

TEST(BarNotifications, AHoldAnswerInTimeDecidesAtOnceALateOneChangesNothing) {
  struct Case {
    double answerAfter;
    bool hover;
  };
  for (const Case& c : {Case{0.03, true}, Case{0.09, false}}) {
    SCOPED_TRACE(c.answerAfter);
    WeatherRig rig(c.answerAfter);
    rig.enterAt(200);
    const double entered = rig.now();
    rig.runFor(0.5);
    auto d = rig.delegate();
    EXPECT_EQ(d->infoHover, c.hover);
    EXPECT_FALSE(d->awaitingHold);
    const auto kept = LogTimes(rig, "the pointer is on something of an info bar: keeping that bar");
    if (c.hover) {
      // Decided when the answer came, 0.03 s in; the timeout at 0.06 s did nothing more.
      ASSERT_EQ(kept.size(), 1u);
      EXPECT_NEAR(kept[0], entered + 0.03, 0.002);
      EXPECT_FALSE(rig.logHas("bringing to the front"));
    } else {
      // The timeout decided for the operate bars; the late "1" found nobody waiting.
      EXPECT_TRUE(kept.empty());
      EXPECT_EQ(rig.transcript().matching("notification local.mirelo.hold “1”").size(), 1u);
    }
  }
}

TEST(BarNotifications, ThePointersLeavingIsPostedOnlyAfterAPosition) {
  // No info bar: nothing was posted, so leaving posts nothing.
  {
    Rig rig(bar_apps::World(kTunes, kRoles));
    rig.enterAt(500);
    rig.step(R"({"move": [0, -100]})", 0.5);
    EXPECT_TRUE(rig.transcript().matching(kPointer).empty());
  }
  // After the handshake's position: "-1" once, when the pointer leaves.
  WeatherRig rig;
  rig.enterAt(200);
  rig.runFor(0.5);
  EXPECT_TRUE(rig.transcript().matching(kGone).empty());
  rig.step(R"({"move": [0, -100]})", 0.5);
  EXPECT_EQ(rig.transcript().matching(kGone).size(), 1u);
}

TEST(BarNotifications, LeavingAnInfoItemHandsTheBarToTheOperateBars) {
  WeatherRig rig(0.005, kWeather + "," + WorldWith(kTunes, R"({"presentAt": [0.2]})"));
  rig.runUntil(2.5);
  rig.enterAt(200);
  rig.runFor(0.5);
  ASSERT_TRUE(rig.delegate()->infoHover);
  rig.moveTo(600);
  rig.runFor(0.5);
  EXPECT_FALSE(rig.delegate()->infoHover);
  EXPECT_TRUE(rig.logHas("the pointer left the info bar's item: switching to the operate bars"));
  EXPECT_TRUE(rig.logHas("bringing to the front: Tunes"));
  EXPECT_EQ(rig.transcript().matching(kGone).size(), 1u);
}

TEST(BarNotifications, TheRememberedCoverShowsAtOnceOnlyForTheSameOperateBars) {
  const std::string radio = R"({"name": "Radio", "bundleID": "com.example.radio",
      "policy": "accessory", "modalBar": {"children": [{"title": "FM", "frame": [300, 80]}]}})";
  struct Case {
    const char* name;
    std::string change;  // a script step between the two visits, or none
    bool atOnce;
  };
  for (const Case& c :
       {Case{"unchanged", "", true},
        Case{"Tunes' contents",
             R"({"moveElement": "Tunes", "element": "song", "frame": [740, 0, 90, 30]})", false},
        Case{"another operate bar", R"({"present": "Radio"})", false}}) {
    SCOPED_TRACE(c.name);
    Rig rig(RigOptions{.world = bar_apps::World(
                           WorldWith(kTunes, R"({"presentAt": [0.2]})") + "," + radio,
                           R"({"com.example.tunes": "operate", "com.example.radio": "operate"})"),
                       .settle = 2.5});
    // The first visit: a cover of Tunes, fitted and remembered.
    rig.enterAt(600);
    rig.runFor(1);
    ASSERT_TRUE(rig.delegate()->operateCover);
    EXPECT_EQ(rig.delegate()->operateCover->signature.rfind("com.example.tunes: ", 0), 0u);
    rig.step(R"({"move": [0, -100]})", 0.5);
    if (!c.change.empty()) rig.step(c.change);
    rig.runFor(2);
    ASSERT_TRUE(rig.delegate()->shieldUp);
    rig.enterAt(600);
    rig.runFor(0.01);
    EXPECT_EQ(
        rig.logLinesWith("cover shown at once, from the last picture of the operate bars").size(),
        c.atOnce ? 1u : 0u);
    if (c.atOnce) {
      EXPECT_EQ(rig.delegate()->surface, kSurfaceCover);
      ASSERT_TRUE(rig.delegate()->buttonFrames);
      EXPECT_EQ(*rig.delegate()->buttonFrames, rig.delegate()->operateCover->frames);
    }
  }
}
