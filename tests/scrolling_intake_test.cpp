// The wheel on the bar: whether it is meant for a list, what a wheel distance does
// before any finger lands, and the two list measurements read through accessibility.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "dock/host/DockHost.h"
#include "scrolling/ListMeasures.h"
#include "support/DockHostRig.h"
#include "support/Wheel.h"

using testing_support::Rig;
using namespace wheel_testing;

namespace {

// Stands for "no answer" in the expected columns below. NaN is unequal even to itself, so the
// loops test it with std::isnan and keep EXPECT_EQ for real numbers.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// A button at 10...90, a scrubber at 100...600 with room both ways, empty space from 600
// to the Control Strip at 835.
constexpr const char* kListsWorld = R"({"apps": [{"name": "Lists", "bar": {"children": [
  {"name": "back", "title": "Back", "frame": [10, 80]},
  {"name": "tracks", "kind": "scrubber", "frame": [100, 500], "itemCount": 100,
   "itemWidth": 72, "itemGap": 4, "offset": 2000}
]}}]})";

// Frames count from their left edge up to, but not including, their right edge: the button at
// 10...90 holds 10 and 89.5 but not 90. An area is asked first and wins over a button in it; a
// button refuses the wheel where no area holds x, and a point that neither holds scrolls.
TEST(ScrollTarget, TheWheelIsMeantForAListUnlessAButtonOutsideEveryAreaIsThere) {
  struct Case {
    const char* what;
    // std::nullopt is a bar whose frames have not been read, which is not the same as an empty
    // list of frames. Such a case must not refuse the wheel on missing knowledge.
    std::optional<std::vector<CGRect>> areas, buttons;
    double x;
    bool scrolls;
  };
  // besideArea covers 590...630 and so overlaps the last ten points of the area. That button holds
  // both 599.5 and 600, and the area's edge at 600 alone makes the two answers differ.
  const CGRect area(100, 0, 500, 30), back(10, 0, 80, 30), besideArea(590, 0, 40, 30);
  const std::vector<Case> cases = {
      {"an item of a list is a button inside an area",
       {{area}},
       {{CGRect(100, 0, 72, 30)}},
       100,
       true},
      {"the area's last point", {{area}}, {{besideArea}}, 599.5, true},
      {"past the area's right edge, on a button", {{area}}, {{besideArea}}, 600, false},
      {"a button's left edge", std::nullopt, {{back}}, 10, false},
      {"just left of a button", std::nullopt, {{back}}, 9.5, true},
      {"a button's last point", std::nullopt, {{back}}, 89.5, false},
      {"a button's right edge is past it", std::nullopt, {{back}}, 90, true},
      {"nothing read yet: empty space", std::nullopt, std::nullopt, 300, true},
  };
  Rig rig;
  auto d = rig.delegate();
  for (const auto& c : cases) {
    // Both fields are assigned in every case, std::nullopt included, so nothing of the case before
    // remains in the shared rig.
    d->scrollAreas = c.areas;
    d->buttonFrames = c.buttons;
    EXPECT_EQ(d->canScrollAtBarX(c.x), c.scrolls) << c.what;
  }
}

TEST(WheelIntake, ANothingDistanceOrAHeldPressChangesNothing) {
  for (bool press : {false, true}) {
    SCOPED_TRACE(press ? "a wheel while a press is held" : "a wheel of 0 points");
    Rig rig(kListsWorld);
    OnTheBar(rig, 353);
    if (press) rig.button(true, 0.1);
    auto d = rig.delegate();
    // Taken after the press has begun, so that the press's own activity and touch belong to the
    // starting state and only what the wheel adds would show as a difference.
    const double activity = d->lastActivity, wheel = d->lastWheel;
    const auto number = d->scrollNumber;
    const auto touches = rig.posted().size();
    // Two lines would ask for 48 points over a list that has room, so the held press is the one
    // reason for nothing to happen. The other case asks for 0 points with no press held.
    if (press)
      Notch(rig, -2);
    else
      Swipe(rig, 0);
    // Longer than the 0.06 s a first landing takes, so a finger scheduled by mistake would have
    // been posted by the time the touches are counted.
    rig.runFor(0.3);
    EXPECT_EQ(d->lastActivity, activity);
    EXPECT_EQ(d->lastWheel, wheel);
    EXPECT_FALSE(d->scrolling);
    EXPECT_EQ(d->scrollNumber, number);
    EXPECT_EQ(rig.posted().size(), touches);
  }
}

// The Dock's row, longer than the bar, scrolled to its end: a notch moves it back by
// the distance times the gain.
TEST(WheelIntake, WithTheDockShownTheWheelScrollsTheDockByDistanceTimesGain) {
  struct Case {
    const char* defaults;
    double expected;  // for one notch of 24 points
  };
  // One line is 24 points: a gain of 2.5 makes 60 of them, no setting leaves 24, and a gain of 0
  // counts as 1 instead of stopping the wheel.
  const std::vector<Case> cases = {
      {"{}", 24}, {R"({"ScrollGain": 0})", 24}, {R"({"ScrollGain": 2.5})", 60}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.defaults);
    Rig rig(testing_support::WorldWith(dock_testing::HostWorld(),
                                       std::string(R"({"defaults": )") + c.defaults + "}"));
    OnTheBar(rig, 353);
    auto d = rig.delegate();
    DockRow& row = d->dock->dock->row();
    double end = 0;
    // The end is read, the surface set and the wheel sent in one call on the main thread, so that
    // the row is compared with the offset it had just before the wheel.
    rig.onMain([&] {
      row.setOffset(1e6);
      end = row.offset();
      d->surface = kSurfaceDock;
      rig.world().wheel(0, 1, false);
    });
    // The largest case takes 60 points off the offset. With less room than that the row would stop
    // at its start, and the distance would no longer show the gain.
    ASSERT_GT(end, 60);
    EXPECT_DOUBLE_EQ(row.offset(), end - c.expected);
    // The Dock's row is moved directly, without a list scroll: the wheel counts as activity, but
    // no finger is posted even half a second later.
    EXPECT_FALSE(d->scrolling);
    EXPECT_EQ(d->lastWheel, d->lastActivity);
    rig.runFor(0.5);
    EXPECT_TRUE(rig.posted().empty());
  }
}

TEST(WheelIntake, AWheelOverAButtonIsRefusedAndLoggedOncePerBurst) {
  Rig rig(kListsWorld);
  OnTheBar(rig, 50);
  const char* refusal = "wheel ignored at x=50: a button, not a list";
  for (int i = 0; i < 3; ++i)
    Notch(rig, -1, 0.3);
  EXPECT_EQ(rig.logLinesWith(refusal).size(), 1u);
  // A pause shorter than a second still belongs to the burst; a longer one does not.
  rig.runFor(0.69);
  // Notch sends the wheel first and then lets its last argument pass. The three notches come at 0,
  // 0.3 and 0.6 s, and this one at 0.9 + 0.69 = 1.59 s: 0.99 s after the last but 1.59 s after the
  // logged one. A burst is therefore measured from the latest refused wheel. The next notch
  // follows 1.01 s later and is logged again.
  Notch(rig, -1, 1.01);
  EXPECT_EQ(rig.logLinesWith(refusal).size(), 1u);
  Notch(rig, -1);
  EXPECT_EQ(rig.logLinesWith(refusal).size(), 2u);
  // A refused wheel does not begin a scroll at all: the number that counts them has not moved.
  EXPECT_EQ(rig.delegate()->scrollNumber, 0u);
  EXPECT_TRUE(rig.posted().empty());
}

TEST(WheelIntake, EmptySpaceBeginsAScrollThatLandsAtThePointer) {
  Rig rig(R"({"apps": [{"name": "Lists", "bar": {"children": [
    {"name": "back", "title": "Back", "frame": [10, 80]},
    {"name": "short", "kind": "list", "frame": [100, 500], "itemCount": 5, "itemWidth": 72}
  ]}}]})");
  // Past the list's right edge at 600 and over no button, so the wheel is accepted although no
  // list lies under the pointer.
  OnTheBar(rig, 700);
  Notch(rig, 1, 0.2);
  auto d = rig.delegate();
  EXPECT_EQ(d->scrollNumber, 1u);
  auto downs = rig.posted(kDFRFingerDown);
  ASSERT_EQ(downs.size(), 1u);
  EXPECT_NEAR(downs[0].x, d->barX, 1e-9) << "no item under the pointer: it lands there";
  // Time for the stroke to end and the scroll to be logged; the line is written after the lift.
  // Its 700→724 is one notch of 24 points from the pointer's own x.
  rig.runFor(3);
  ASSERT_EQ(ScrollLines(rig).size(), 1u);
  EXPECT_NE(ScrollLines(rig)[0].find(" s since a key] 700→724"), std::string::npos)
      << ScrollLines(rig)[0];
}

TEST(WheelIntake, TheFirstFingerLandsOnceTheSurfaceHasLeftTheBar) {
  for (bool shown : {true, false}) {
    SCOPED_TRACE(shown ? "the live surface shown" : "nothing shown");
    // Accessibility reads that take next to no time, so that the delay alone shows.
    Rig rig(std::string(kListsWorld).insert(1, R"("costs": {"accessibilityRead": 1e-7}, )"));
    OnTheBar(rig, 353);
    auto d = rig.delegate();
    if (!shown) rig.onMain([&] { d->hideSurface(); });
    // Read after the surface was hidden, so that the delay runs from the wheel alone.
    const double wheelAt = rig.now();
    Notch(rig, 1, 0.2);
    auto downs = rig.posted(kDFRFingerDown);
    ASSERT_EQ(downs.size(), 1u);
    // A surface on the bar must be gone before the finger lands, or the touch would meet it
    // instead of the list; that takes 0.06 s. With nothing shown 0.02 s is enough.
    EXPECT_NEAR(downs[0].seconds - wheelAt, shown ? 0.06 : 0.02, 1e-4);
    // The pointer is to be drawn again during the scroll only if it was on the bar when the scroll
    // began.
    EXPECT_EQ(d->cursorWhileScrolling, shown);
  }
}

TEST(WheelIntake, TheScrolledApplicationIsTheFrontmostUnlessTheCoverShowsOneOther) {
  struct Case {
    const char* what;
    int surface;
    std::vector<const char*> coverApps;
    const char* scrolled;
    double position;  // its list's first item
  };
  // The position is the list's left edge less its offset: 100 - 2000 = -1900 for Lists, 300 - 0 =
  // 300 for Radio. The two numbers tell which application was measured. A cover showing two bars
  // names no single application, so the frontmost is taken.
  const std::vector<Case> cases = {
      {"the live surface", kSurfaceLive, {}, "Lists", -1900},
      {"the cover of another application's bar", kSurfaceCover, {"Radio"}, "Radio", 300},
      {"the cover of the frontmost's bar", kSurfaceCover, {"Lists"}, "Lists", -1900},
      {"the cover of two bars", kSurfaceCover, {"Radio", "Lists"}, "Lists", -1900},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Rig rig(R"({"apps": [
      {"name": "Radio", "policy": "accessory", "modalPresented": true, "modalBar": {"children": [
        {"kind": "list", "frame": [300, 400], "itemCount": 30, "itemWidth": 120}]}},
      {"name": "Lists", "bar": {"children": [{"kind": "scrubber", "frame": [100, 500],
        "itemCount": 100, "itemWidth": 72, "itemGap": 4, "offset": 2000}]}}]})");
    // Over empty space on both bars: the wheel is taken whatever the cover's frames say.
    OnTheBar(rig, 900);
    auto d = rig.delegate();
    // The surface and the cover's applications are set by hand in the same main-thread call as the
    // wheel, which chooses the application from them as it begins the scroll.
    rig.onMain([&] {
      d->surface = c.surface;
      if (c.surface == kSurfaceCover) {
        d->coverBarApps.emplace();
        for (const char* name : c.coverApps)
          d->coverBarApps->insert(rig.world().appByName(name)->pid);
      }
      rig.world().wheel(0, 1, false);
    });
    EXPECT_EQ(d->scrolledApp, rig.world().appByName(c.scrolled)->pid);
    // The whole scroll and its first stroke start from the same measurement: one serves the final
    // report, the other the judging of the stroke.
    EXPECT_EQ(d->listPositionBefore, c.position);
    EXPECT_EQ(d->strokeListStart, c.position);
  }
}

TEST(WheelIntake, ALongFastWheelNeverLeavesMoreThan2000PointsToStroke) {
  Rig rig(kListsWorld);
  OnTheBar(rig, 353);
  auto d = rig.delegate();
  double most = 0, least = 0;
  // Sent in one main-thread call, so that strokes do not use up the pending distance between the
  // events and the limits themselves are reached.
  rig.onMain([&] {
    // 15 events of 200 points ask for 3000, which is 1000 more than may be pending.
    for (int i = 0; i < 15; ++i) {
      rig.world().wheel(0, 200, true);
      most = std::max(most, d->scrollPending);
    }
    // 30 events ask for -6000, enough to cross the 4000 points from one limit to the other and
    // still push against the lower one. The total ends at 3000 - 6000 = -3000.
    for (int i = 0; i < 30; ++i) {
      rig.world().wheel(0, -200, true);
      least = std::min(least, d->scrollPending);
    }
  });
  EXPECT_EQ(most, 2000);
  EXPECT_EQ(least, -2000);
  EXPECT_EQ(d->scrollTotal, -3000) << "the total is what the wheel asked, unclamped";
  EXPECT_EQ(d->wheelEvents, 45);
  EXPECT_EQ(d->scrollDirection, -1);
}

// ---- the list measurements

// Applications whose bars are presented over the whole bar (so that each answers for
// its own bar at once), one list arrangement each.
constexpr const char* kMeasureWorld = R"({"bar": {"mode": "app"}, "apps": [
  {"name": "Two", "modalPresented": true, "modalBar": {"children": [
    {"name": "a", "kind": "list", "frame": [100, 300], "itemCount": 50, "itemWidth": 60, "offset": 50},
    {"name": "b", "kind": "list", "frame": [500, 300], "itemCount": 50, "itemWidth": 60}]}},
  {"name": "Nested", "modalPresented": true, "modalBar": {"children": [
    {"kind": "group", "frame": [100, 300], "children": [
      {"kind": "list", "frame": [100, 300], "itemCount": 50, "itemWidth": 60}]}]}},
  {"name": "EmptyFirst", "modalPresented": true, "modalBar": {"children": [
    {"kind": "list", "frame": [100, 100]},
    {"kind": "scrollArea", "frame": [300, 300], "children": [{"title": "C", "frame": [320, 80]}]}]}},
  {"name": "Buttons", "modalPresented": true, "modalBar": {"children": [{"title": "OK"}]}},
  {"name": "Slow", "answersAfter": 0.06, "modalPresented": true, "modalBar": {"children": [
    {"kind": "list", "frame": [100, 300], "itemCount": 50, "itemWidth": 60}]}}
]})";

// The answer is an x on the bar, so a scrolled list can begin left of its own frame: list a at
// 100, scrolled by 50, gives 50. An application that does not answer within the timeout gives NaN,
// not a guess.
TEST(ListPosition, TheFirstItemOfTheFirstListDirectlyOnTheBar) {
  struct Case {
    const char* app;
    float timeout;
    double expected;
  };
  const std::vector<Case> cases = {
      {"Two", 0.05f, 50},                                 // list a, scrolled 50 points
      {"Nested", 0.05f, kNaN},                            // a list inside a group is not looked for
      {"EmptyFirst", 0.05f, 320},                         // an empty list is passed over
      {"Buttons", 0.05f, kNaN},   {"Slow", 0.05f, kNaN},  // it answers after 0.06 s
      {"Slow", 0.3f, 100},
  };
  Rig rig(kMeasureWorld);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.app) + " within " + std::to_string(c.timeout) + " s");
    // Neither NaN nor a value expected in any case, so a result that was never stored fails the
    // test.
    double got = 0;
    const ProcessID pid = rig.world().appByName(c.app)->pid;
    rig.onMain([&] { got = ListPosition(pid, c.timeout); });
    if (std::isnan(c.expected))
      EXPECT_TRUE(std::isnan(got)) << got;
    else
      EXPECT_EQ(got, c.expected);
  }
}

// Lists of 18-point items (10 wide, 8 apart) from x = 100: a pointer at 202 lies in the
// gap after item 5 (190...200), nearer to it than to item 6 (208...218).
std::string GapList(int items) {
  return R"({"kind": "list", "frame": [100, 740], "itemCount": )" + std::to_string(items) +
         R"(, "itemWidth": 10, "itemGap": 8})";
}

// Wraps the button from the inside outwards, which puts it groups + 1 levels below the list. The
// button is centred at 210 and the groups at 225, so an answer of 210 shows that the button was
// found and not a group around it.
std::string Nest(int groups) {
  std::string e = R"({"title": "Deep", "frame": [180, 60]})";
  for (int i = 0; i < groups; ++i)
    e = R"({"kind": "group", "frame": [150, 150], "children": [)" + e + "]}";
  return e;
}

// An item counts only if it is narrower than 200 points and its centre lies more than 6 points
// from either end of the bar. At the right end 1065 + 7.5 + 6 = 1078.5 passes, while 1079 is
// exactly 6 short of 1085 and does not.
TEST(ButtonCentreInList, TheCentreOfTheItemUnderAPointInTheListUnderIt) {
  struct Case {
    const char* what;
    std::string children;  // of the bar
    double x;
    double expected;
    double answersAfter = 0;
  };
  // Up to 40 items the nearest wins: 202 is 2 points from item 5 and 6 from item 6, so 195. From
  // 41 on a bisection takes the first item ending past x, which is item 6 and 213. Of two lists
  // under x the later one answers: its item at 190...230 gives 210, where the first list would
  // give 250.
  const std::vector<Case> cases = {
      {"40 items are scanned: the nearest", GapList(40), 202, 195},
      {"41 items are bisected: the first ending past x", GapList(41), 202, 213},
      {"all 41 end before x", GapList(41), 850, kNaN},
      {"an item 199 wide",
       R"({"kind": "list", "frame": [100, 400], "itemCount": 2, "itemWidth": 199})", 150, 199.5},
      {"an item 200 wide",
       R"({"kind": "list", "frame": [100, 400], "itemCount": 2, "itemWidth": 200})", 150, kNaN},
      {"centred 6.5 from the left end",
       R"({"kind": "list", "frame": [0, 100], "itemCount": 2, "itemWidth": 13})", 3, 6.5},
      {"centred 6 from the left end",
       R"({"kind": "list", "frame": [0, 100], "itemCount": 2, "itemWidth": 12})", 3, kNaN},
      {"centred 6.5 from the right end",
       R"({"kind": "list", "frame": [1065, 20], "itemCount": 1, "itemWidth": 12, "itemStart": 7.5})",
       1080, 1078.5},
      {"centred 6 from the right end",
       R"({"kind": "list", "frame": [1065, 20], "itemCount": 1, "itemWidth": 12, "itemStart": 8})",
       1080, kNaN},
      {"a static text is passed over",
       R"({"kind": "list", "frame": [100, 400], "children": [
          {"kind": "staticText", "frame": [200, 100]}, {"title": "B", "frame": [310, 60]}]})",
       250, 340},
      {"only a static text in the list", R"({"kind": "list", "frame": [100, 400], "children": [
          {"kind": "staticText", "frame": [200, 100]}]})",
       250, kNaN},
      {"a group below the list with only a static text is the item",
       R"({"kind": "list", "frame": [100, 400], "children": [{"kind": "group", "frame": [150, 100],
          "children": [{"kind": "staticText", "frame": [160, 50]}]}]})",
       200, 200},
      {"the last of two lists under x",
       R"({"kind": "list", "frame": [100, 400], "itemCount": 4, "itemWidth": 100},
          {"kind": "list", "frame": [150, 100], "itemCount": 4, "itemWidth": 40})",
       200, 210},
      {"no list under x", R"({"title": "OK", "frame": [100, 80]})", 120, kNaN},
      {"five levels below the list",
       R"({"kind": "list", "frame": [100, 400], "children": [)" + Nest(4) + "]}", 200, 210},
      {"six levels below the list",
       R"({"kind": "list", "frame": [100, 400], "children": [)" + Nest(5) + "]}", 200, kNaN},
      {"an application slower than the read's 0.03 s", GapList(40), 202, kNaN, 0.04},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The children are pasted into the JSON array as they are, so a case may hold several elements
    // separated by commas, as the one with two lists does.
    Rig rig(R"({"bar": {"mode": "app"}, "apps": [{"name": "M", "answersAfter": )" +
            std::to_string(c.answersAfter) +
            R"(, "modalPresented": true, "modalBar": {"children": [)" + c.children + "]}}]}");
    double got = 0;
    const ProcessID pid = rig.world().appByName("M")->pid;
    // 1085 is the width of the bar, from which the distance to the right end is taken.
    rig.onMain([&] { got = ButtonCentreInList(pid, c.x, 1085); });
    if (std::isnan(c.expected))
      EXPECT_TRUE(std::isnan(got)) << got;
    else
      EXPECT_EQ(got, c.expected);
  }
}

TEST(ButtonCentreInList, ALongListCostsAFewReadsWhereAShortOneIsReadItemByItem) {
  std::map<int, std::uint64_t> reads;
  // 40 and 41 lie on either side of the change from scanning to bisecting; 100000 shows that the
  // cost then hardly grows with the length.
  for (int items : {40, 41, 100000}) {
    // Nothing else reads the machine's accessibility meanwhile: the program does nothing.
    Rig rig(testing_support::RigOptions{
        .world = R"({"bar": {"mode": "app"}, "apps": [{"name": "M", "modalPresented": true,
        "modalBar": {"children": [)" +
                 GapList(items) + "]}}]}",
        .program = testing_support::QuietProgram});
    const ProcessID pid = rig.world().appByName("M")->pid;
    rig.onMain([&] {
      // The difference around the call leaves out the requests made while the rig was set up.
      const auto before = rig.world().accessibilityRequests;
      ButtonCentreInList(pid, 202, 1085);
      reads[items] = rig.world().accessibilityRequests - before;
    });
  }
  // At least two requests for each of the 40 items. Bisecting takes about 6 halvings for 41 items
  // and 17 for 100000, and the limits of 30 and 60 leave room for finding the list first.
  EXPECT_GE(reads[40], 80u) << "a frame of every item";
  EXPECT_LE(reads[41], 30u);
  EXPECT_LE(reads[100000], 60u);
}

}  // namespace
