// The simulated bar's lists as fingers stroke them: one transcript line for a stroke's
// moves, where the list stands after it, lists that ignore strokes, stop at their ends
// or glide on; applications that answer slowly; and the wheel in the transcript.
#include <gtest/gtest.h>

#include "platform/Accessibility.h"
#include "support/ScrollWorld.h"

using scroll_testing::ScrollWorld;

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
void Stroke(ScrollWorld& s, double from, double to, double step, double rest) {
  auto& bar = s.w().bar;
  s.act([&] { bar.touch(1, kDFRFingerDown, from); }, 1.0 / 120);
  for (double x = from; x != to;) {
    x = step > 0 ? std::min(x + step, to) : std::max(x + step, to);
    s.act([&, x] { bar.touch(1, kDFRFingerMoved, x); }, 1.0 / 120);
  }
  s.m.runFor(rest);
  s.act([&] { bar.touch(1, kDFRFingerUp, to); });
}

TEST(SimLists, AStrokeIsOneLineAndTheListSaysWhereItStands) {
  ScrollWorld s(kWorld);
  Stroke(s, 400, 300, -50, 0.1);
  EXPECT_TRUE(s.m.transcript().contains("finger 1 down at x=400.0 on W List “l” item 6"));
  EXPECT_TRUE(s.m.transcript().contains("finger 1 moved 2 times from x=350.0 to x=300.0"));
  EXPECT_TRUE(s.m.transcript().contains(
      "W List “l” moved -100.0 pt with the stroke, its first item at x=-100.0"));
  EXPECT_EQ(s.list("l").offset, 200);

  // Past its start the list stops: the stroke is partly ignored.
  Stroke(s, 150, 450, 100, 0.1);
  EXPECT_TRUE(s.m.transcript().contains(
      "W List “l” moved +200.0 pt with the stroke, its first item at x=100.0 (at its start)"));
  // A list that ignores fingers stays; a tap moves nothing and says nothing of lists.
  Stroke(s, 900, 950, 25, 0.1);
  EXPECT_TRUE(s.m.transcript().contains("W List “d” ignored the stroke"));
  EXPECT_EQ(s.list("d").offset, 0);
  const auto lines = s.m.transcript().lines().size();
  s.act([&] { s.w().bar.touch(1, kDFRFingerDown, 200); }, 0.05);
  s.act([&] { s.w().bar.touch(1, kDFRFingerUp, 200); });
  const auto& all = s.m.transcript().lines();
  ASSERT_EQ(all.size(), lines + 3);
  EXPECT_NE(all.back().find("W: item 1 of “l” tapped"), std::string::npos) << all.back();
}

TEST(SimLists, AGlidingListRunsOnAfterAMovingLiftUntilItSlowsOrMeetsItsEnd) {
  {
    SCOPED_TRACE("lifted while moving at 480 points a second");
    ScrollWorld s(kWorld);
    Stroke(s, 700, 600, -4, 0);
    EXPECT_TRUE(s.m.transcript().contains("W List “g” glides on at -480 pt/s"))
        << "24 points in its last 0.05 s";
    s.m.runFor(3);
    // About the speed times the glide's time constant (0.25 s), the content going left.
    const auto done = s.m.transcript().matching("W List “g” glided ");
    ASSERT_EQ(done.size(), 1u);
    EXPECT_GT(s.list("g").offset - 1100, 110);
    EXPECT_LT(s.list("g").offset - 1100, 130);
    EXPECT_FALSE(s.list("g").gliding);
  }
  {
    SCOPED_TRACE("rested 0.06 s before the lift");
    ScrollWorld s(kWorld);
    Stroke(s, 700, 600, -4, 0.06);
    s.m.runFor(1);
    EXPECT_FALSE(s.m.transcript().contains("glide"));
    EXPECT_EQ(s.list("g").offset, 1100);
  }
  {
    SCOPED_TRACE("a finger lands on it");
    ScrollWorld s(kWorld);
    Stroke(s, 700, 600, -4, 0);
    s.m.runFor(0.05);
    s.act([&] { s.w().bar.touch(2, kDFRFingerDown, 650); });
    const double stopped = s.list("g").offset;
    s.m.runFor(1);
    EXPECT_EQ(s.list("g").offset, stopped);
    EXPECT_EQ(s.m.transcript().matching(", stopped by a finger").size(), 1u);
  }
  {
    SCOPED_TRACE("it meets the end of its content");
    ScrollWorld s(kWorld);
    Stroke(s, 520, 780, 40, 0);
    s.m.runFor(3);
    EXPECT_EQ(s.list("g").offset, 0);
    EXPECT_EQ(s.m.transcript().matching("(at its start)").size(), 1u);
  }
}

TEST(SimLists, AnApplicationThatAnswersSlowlyFailsShorterTimeouts) {
  ScrollWorld s(R"({"apps": [{"name": "Slow", "answersAfter": 0.08, "bar": {"children": [
      {"title": "OK"}]}}]})");
  const ProcessID pid = s.w().appByName("Slow")->pid;
  for (float timeout : {0.05f, 0.3f}) {
    SCOPED_TRACE(timeout);
    AXError error = kAXErrorSuccess;
    double took = 0;
    s.act([&] {
      auto app = AXUIElementCreateApplication(pid);
      AXUIElementSetMessagingTimeout(app, timeout);
      const double start = s.m.now();
      CFTypeRef value;
      error = AXUIElementCopyAttributeValue(app, "AXFunctionRowTopLevelElements", &value);
      took = s.m.now() - start;
    });
    EXPECT_EQ(error, timeout < 0.08f ? kAXErrorCannotComplete : kAXErrorSuccess);
    EXPECT_NEAR(took, timeout < 0.08f ? 0.05 : 0.08, 1e-6);
  }
}

TEST(SimLists, WheelEventsAreInTheTranscript) {
  ScrollWorld s(kWorld);
  s.act([&] {
    s.w().wheel(0, -3, false);
    s.w().wheel(0, 1.5, false, NSEventPhaseNone, NSEventPhaseNone,
                std::array<std::int64_t, 2>{0, 4});
    s.w().wheel(2, 12.5, true, NSEventPhaseBegan);
    s.w().wheel(0, 8, true, NSEventPhaseNone, NSEventPhaseChanged);
  });
  EXPECT_TRUE(s.m.transcript().contains("wheel notched (0, -3) lines (0, -3)"));
  EXPECT_TRUE(s.m.transcript().contains("wheel notched (0, 1.5) lines (0, 4)"));
  EXPECT_TRUE(s.m.transcript().contains("wheel precise (2, 12.5) phase began"));
  EXPECT_TRUE(s.m.transcript().contains("wheel precise (0, 8) momentum changed"));
  // Over the panel that catches the wheel on the bar, the transcript says so.
  s.enterAt(300);
  s.notch(1);
  EXPECT_TRUE(s.m.transcript().contains("wheel notched (0, 1) lines (0, 1) on Mirelo's "));
}

}  // namespace
