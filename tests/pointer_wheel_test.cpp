// The distance of a wheel event in bar points, and where wheel events go.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "pointer/Pointer.h"
#include "support/Rig.h"

using testing_support::Rig;

namespace {

// Sets the scrolling deltas alone. The plain deltas and the line counts keep their defaults, so a
// test that expects other values in the log line has to fill them in itself.
NSEvent Precise(double dx, double dy) {
  NSEvent e;
  e.type = NSEventType::ScrollWheel;
  e.hasPreciseScrollingDeltas = true;
  e.scrollingDeltaX = dx;
  e.scrollingDeltaY = dy;
  return e;
}

// A notched wheel: deltas in lines, with a Core Graphics form carrying whole lines
// unless `lines` says otherwise.
NSEvent Notched(double dx, double dy, bool cg = true, std::int64_t linesX = 0,
                std::int64_t linesY = 0) {
  NSEvent e;
  e.type = NSEventType::ScrollWheel;
  // Both pairs of deltas get the same value, which is why the log line of a notched event shows
  // the same numbers twice, as (0, 12) and (0, 12).
  e.scrollingDeltaX = e.deltaX = dx;
  e.scrollingDeltaY = e.deltaY = dy;
  e.hasCGEvent = cg;
  // Core Graphics numbers the vertical axis 1 and the horizontal one 2, so the x count goes to
  // axis 2.
  e.cgLineDeltaAxis2 = linesX;
  e.cgLineDeltaAxis1 = linesY;
  return e;
}

std::vector<std::string> ImplausibleLines(const Rig& rig) {
  std::vector<std::string> out;
  // Searching backwards from position 0 can only match at the start of the line, so a line that
  // merely contains the words is not counted.
  for (const auto& l : rig.logLines())
    if (l.rfind("wheel event with an implausible distance", 0) == 0) out.push_back(l);
  return out;
}

TEST(PointerWheel, DistanceOfAWheelEvent) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* what;
    NSEvent event;
    double expected;
  };
  // A notched line is worth 24 points and the line count decides, not the delta: 0.3 with a count
  // of 2 gives 2 * 24 = 48. Without a usable count, one line in the delta's direction is taken.
  // Results end at 200 either way, so 10 lines, 240 points, give 200.
  const std::vector<Case> cases = {
      {"precise, vertical", Precise(1, -37.5), -37.5},
      {"precise, horizontal wins when larger", Precise(12.25, -3), 12.25},
      {"precise, equal axes count as vertical", Precise(5, -5), -5},
      {"3 notched lines", Notched(0, 3, true, 0, 3), 72},
      {"-3 notched lines, horizontal", Notched(-3, 0, true, -3, 0), -72},
      {"fractional lines with whole-line Core Graphics deltas", Notched(0, 0.3, true, 0, 2), 48},
      {"no Core Graphics form: one line in v's direction", Notched(0, -4.5, false, 0, -4), -24},
      {"no line count: one line", Notched(0, 0.1, true, 0, 0), 24},
      {"line count against v's sign: one line of v's", Notched(0, 2, true, 0, -2), 24},
      {"v of 0 counts as negative", Notched(0, 0, true, 0, -2), -48},
      {"v of 0 against a positive line count", Notched(0, 0, true, 0, 2), 0},
      {"10 lines make 240, clamped", Notched(0, 10, true, 0, 10), 200},
      {"precise, not finite", Precise(0, inf), 0},
      {"precise, not a number", Precise(0, nan), 0},
      {"precise 200 exactly", Precise(0, 200), 200},
      {"precise -250", Precise(0, -250), -200},
  };
  Rig m({.settle = 0.1});
  std::vector<double> got;
  m.onMain([&] {
    for (const auto& c : cases)
      got.push_back(ScrollDistance(c.event));
  });
  // Stops the test on a mismatch, since the loop below indexes both lists with one counter.
  ASSERT_EQ(got.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i)
    EXPECT_EQ(got[i], cases[i].expected) << cases[i].what;
}

TEST(PointerWheel, TwelveLinesAreImplausibleAndOnlyFiveAreReported) {
  {
    // The block ends this rig before the next one starts, so that the second begins with a fresh
    // count of reports.
    Rig m({.settle = 0.1});
    std::vector<double> got;
    m.onMain([&] {
      got.push_back(ScrollDistance(Notched(0, 12, true, 0, 12)));
      for (int i = 0; i < 4; ++i)
        got.push_back(ScrollDistance(Notched(0, -12, true, 0, -12)));
      // Still clamped to 200, but it adds no log line: the limit is on reports, not on the
      // clamping.
      got.push_back(ScrollDistance(Precise(0, 900)));  // the sixth
    });
    EXPECT_EQ(got, (std::vector<double>{200, -200, -200, -200, -200, 200}));
    auto lines = ImplausibleLines(m);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0],
              "wheel event with an implausible distance: precise=0 scrollingDelta=(0, 12) "
              "delta=(0, 12) lines=12 phase=0 momentum=0");
  }
  // A new process of the program reports again.
  Rig m({.settle = 0.1});
  m.onMain([&] {
    NSEvent e = Precise(0.5, 400);
    // The plain deltas differ from the scrolling ones here, so a log line that mixed up the two
    // pairs would show.
    e.deltaX = 0.05, e.deltaY = 40, e.phase = NSEventPhaseChanged;
    ScrollDistance(e);
  });
  auto lines = ImplausibleLines(m);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0],
            "wheel event with an implausible distance: precise=1 scrollingDelta=(0.5, 400) "
            "delta=(0.05, 40) lines=0 phase=4 momentum=0");
}

}  // namespace
