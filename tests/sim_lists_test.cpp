// The simulated bar's lists as fingers stroke them: one transcript line for a stroke's
// moves, where the list stands after it, lists that ignore strokes, stop at their ends
// or glide on; applications that answer slowly; and the wheel in the transcript.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/Accessibility.h"
#include "support/Wheel.h"

using testing_support::Rig;
using namespace wheel_testing;

namespace {

// A list of 60-point items at 100...500 scrolled 100 points in (its content ends 2500
// points further), a gliding one at 500...800, and one that ignores fingers.
constexpr const char* kWorld =
    R"({"bar": {"mode": "app"}, "apps": [{"name": "W", "bar": {"children": [
  {"name": "l", "kind": "list", "frame": [100, 400], "itemCount": 50, "itemWidth": 60, "offset": 100},
  {"name": "g", "kind": "list", "frame": [500, 300], "itemCount": 50, "itemWidth": 60,
   "offset": 1000, "glides": true},
  {"name": "d", "kind": "list", "frame": [850, 200], "itemCount": 50, "itemWidth": 60,
   "ignoresStrokes": true}]}}]})";

// A finger stroke: down at `from`, a move every 1/120 s by `step` until `to`, then a rest
// and the lift.
void Stroke(Rig& rig, double from, double to, double step, double rest) {
  constexpr double kTick = 1.0 / 120;
  nlohmann::json steps = nlohmann::json::array({{{"finger", "down"}, {"x", from}}});
  double at = 0;
  for (double x = from; x != to;) {
    x = step > 0 ? std::min(x + step, to) : std::max(x + step, to);
    at += kTick;
    steps.push_back({{"at", at}, {"finger", "move"}, {"x", x}});
  }
  steps.push_back({{"at", at + kTick + rest}, {"finger", "up"}});
  rig.script(steps.dump());
}

TEST(SimLists, AStrokeIsOneLineAndTheListSaysWhereItStands) {
  Rig rig(kWorld);
  Stroke(rig, 400, 300, -50, 0.1);
  EXPECT_TRUE(rig.transcript().contains("finger 1 down at x=400.0 on W List “l” item 6"));
  EXPECT_TRUE(rig.transcript().contains("finger 1 moved 2 times from x=350.0 to x=300.0"));
  EXPECT_TRUE(rig.transcript().contains(
      "W List “l” moved -100.0 pt with the stroke, its first item at x=-100.0"));
  EXPECT_EQ(rig.element("l").offset, 200);

  // Past its start the list stops: the stroke is partly ignored.
  Stroke(rig, 150, 450, 100, 0.1);
  EXPECT_TRUE(rig.transcript().contains(
      "W List “l” moved +200.0 pt with the stroke, its first item at x=100.0 (at its start)"));
  // A list that ignores fingers stays; a tap moves nothing and says nothing of lists.
  Stroke(rig, 900, 950, 25, 0.1);
  EXPECT_TRUE(rig.transcript().contains("W List “d” ignored the stroke"));
  EXPECT_EQ(rig.element("d").offset, 0);
  const auto lines = rig.transcript().lines().size();
  rig.step(R"({"tap": 200, "hold": 0.05})");
  const auto& all = rig.transcript().lines();
  ASSERT_EQ(all.size(), lines + 3);
  EXPECT_NE(all.back().find("W: item 1 of “l” tapped"), std::string::npos) << all.back();
}

TEST(SimLists, AGlidingListRunsOnAfterAMovingLiftUntilItSlowsOrMeetsItsEnd) {
  {
    SCOPED_TRACE("lifted a tick after a move, sliding 4 points a tick");
    Rig rig(kWorld);
    Stroke(rig, 700, 600, -4, 0);
    EXPECT_TRUE(rig.transcript().contains("W List “g” glides on at -400 pt/s"))
        << "20 points in its last 0.05 s";
    rig.runFor(3);
    // About the speed times the glide's time constant (0.25 s), the content going left.
    const auto done = rig.transcript().matching("W List “g” glided ");
    ASSERT_EQ(done.size(), 1u);
    EXPECT_GT(rig.element("g").offset - 1100, 90);
    EXPECT_LT(rig.element("g").offset - 1100, 110);
    EXPECT_FALSE(rig.element("g").gliding);
  }
  {
    SCOPED_TRACE("rested 0.06 s before the lift");
    Rig rig(kWorld);
    Stroke(rig, 700, 600, -4, 0.06);
    rig.runFor(1);
    EXPECT_FALSE(rig.transcript().contains("glide"));
    EXPECT_EQ(rig.element("g").offset, 1100);
  }
  {
    SCOPED_TRACE("a finger lands on it");
    Rig rig(kWorld);
    Stroke(rig, 700, 600, -4, 0);
    rig.runFor(0.05);
    rig.onMain([&] { rig.world().bar.touch(2, kDFRFingerDown, 650); });
    const double stopped = rig.element("g").offset;
    rig.runFor(1);
    EXPECT_EQ(rig.element("g").offset, stopped);
    EXPECT_EQ(rig.transcript().matching(", stopped by a finger").size(), 1u);
  }
  {
    SCOPED_TRACE("it meets the end of its content");
    Rig rig(kWorld);
    Stroke(rig, 520, 780, 40, 0);
    rig.runFor(3);
    EXPECT_EQ(rig.element("g").offset, 0);
    EXPECT_EQ(rig.transcript().matching("(at its start)").size(), 1u);
  }
}

TEST(SimLists, AnApplicationThatAnswersSlowlyFailsShorterTimeouts) {
  Rig rig(R"({"apps": [{"name": "Slow", "answersAfter": 0.08, "bar": {"children": [
      {"title": "OK"}]}}]})");
  const ProcessID pid = rig.world().appByName("Slow")->pid;
  for (float timeout : {0.05f, 0.3f}) {
    SCOPED_TRACE(timeout);
    AXError error = kAXErrorSuccess;
    double took = 0;
    rig.onMain([&] {
      auto app = AXUIElementCreateApplication(pid);
      AXUIElementSetMessagingTimeout(app, timeout);
      const double start = rig.now();
      CFTypeRef value;
      error = AXUIElementCopyAttributeValue(app, "AXFunctionRowTopLevelElements", &value);
      took = rig.now() - start;
    });
    EXPECT_EQ(error, timeout < 0.08f ? kAXErrorCannotComplete : kAXErrorSuccess);
    EXPECT_NEAR(took, timeout < 0.08f ? 0.05 : 0.08, 1e-6);
  }
}

TEST(SimLists, WheelEventsAreInTheTranscript) {
  Rig rig(kWorld);
  rig.onMain([&] {
    rig.world().wheel(0, -3, false);
    rig.world().wheel(0, 1.5, false, NSEventPhaseNone, NSEventPhaseNone,
                      std::array<std::int64_t, 2>{0, 4});
    rig.world().wheel(2, 12.5, true, NSEventPhaseBegan);
    rig.world().wheel(0, 8, true, NSEventPhaseNone, NSEventPhaseChanged);
  });
  EXPECT_TRUE(rig.transcript().contains("wheel notched (0, -3) lines (0, -3)"));
  EXPECT_TRUE(rig.transcript().contains("wheel notched (0, 1.5) lines (0, 4)"));
  EXPECT_TRUE(rig.transcript().contains("wheel precise (2, 12.5) phase began"));
  EXPECT_TRUE(rig.transcript().contains("wheel precise (0, 8) momentum changed"));
  // Over the panel that catches the wheel on the bar, the transcript says so.
  OnTheBar(rig, 300);
  Notch(rig, 1);
  EXPECT_TRUE(rig.transcript().contains("wheel notched (0, 1) lines (0, 1) on Mirelo's "));
}

}  // namespace
