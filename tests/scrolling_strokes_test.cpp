// Wheel distances become finger strokes on the list under the pointer: what the bar
// received and when, how far the list really moved, the after-scroll log line, and the
// lists that ignore strokes, stop at their ends or glide on.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>

#include "support/Wheel.h"

using testing_support::Rig;
using namespace wheel_testing;
using Received = sim::TouchBarServer::Received;

namespace {

constexpr double kTick = 1.0 / 120;

// A scrubber at 100...600 of 76-point items, scrolled 2000 points in (room both ways);
// the pointer at 353 is over item 29 (304...376, centred at 340).
std::string ListsWorld(const std::string& extra = "", const std::string& top = "",
                       double offset = 2000) {
  return R"({)" + top + R"("apps": [{"name": "Lists", "bar": {"children": [
    {"name": "back", "title": "Back", "frame": [10, 80]},
    {"name": "tracks", "kind": "scrubber", "frame": [100, 500], "itemCount": 100,
     "itemWidth": 72, "itemGap": 4, "offset": )" +
         std::to_string(offset) + extra + R"(}]}}]})";
}

// A list of 60-point items filling the right part of a bar without the Control Strip
// (600...1085), scrolled 1000 points in. Accessibility reads take next to no time.
std::string RightEndWorld(const std::string& top = "") {
  return R"({)" + top +
         R"("costs": {"accessibilityRead": 1e-7}, "bar": {"mode": "app"}, "apps": [{"name": "Wide", "bar": {"children": [
    {"name": "wide", "kind": "list", "frame": [600, 485], "itemCount": 100, "itemWidth": 60,
     "offset": 1000, "glides": true}]}}]})";
}

// How far a list's content has moved right since it had `offset`.
double Moved(sim::Element& list, double offset) {
  return offset - list.offset;
}

// The moves that changed the finger's x, and those that held it still, between two
// posted events.
struct Moves {
  std::vector<Received> sliding, held;
};
Moves MovesBetween(const std::vector<Received>& posted, std::size_t from, std::size_t to) {
  Moves m;
  double x = posted[from].x;
  for (std::size_t i = from + 1; i < to; ++i) {
    if (posted[i].activity != kDFRFingerMoved) continue;
    (posted[i].x != x ? m.sliding : m.held).push_back(posted[i]);
    x = posted[i].x;
  }
  return m;
}

std::size_t IndexOf(const std::vector<Received>& posted, std::int64_t activity, int nth = 0) {
  for (std::size_t i = 0; i < posted.size(); ++i)
    if (posted[i].activity == activity && nth-- == 0) return i;
  ADD_FAILURE() << "no such touch";
  return 0;
}

// The numbers of an after-scroll line: the distance asked and how far the list moved.
struct ScrollLine {
  double asked = NAN, moved = NAN;
  long strokes = -1;
  std::string trace;
};
ScrollLine Parse(const std::string& line) {
  ScrollLine parsed;
  std::sscanf(line.c_str(), "scrolled %lf pt", &parsed.asked);
  if (auto at = line.find(" strokes:"); at != std::string::npos) {
    std::sscanf(line.c_str() + line.rfind('(', at), "(%*d wheel events, %ld", &parsed.strokes);
    parsed.trace = line.substr(at + 9, line.find("): ", at) - at - 9);
  }
  if (auto at = line.find("the list moved "); at != std::string::npos)
    std::sscanf(line.c_str() + at, "the list moved %lf pt", &parsed.moved);
  return parsed;
}

int Count(const std::string& text, const std::string& piece) {
  int n = 0;
  for (auto at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
    ++n;
  return n;
}

// The times of transcript lines that contain a piece.
std::vector<double> TimesOf(const Rig& rig, const std::string& piece) {
  std::vector<double> out;
  for (const auto& l : rig.transcript().matching(piece))
    out.push_back(std::stod(l));
  return out;
}

TEST(FingerStrokes, ANotchLandsSlidesInShrinkingStepsHoldsAfterTheWheelAndLifts) {
  Rig rig(ListsWorld());
  OnTheBar(rig, 353);
  const double wheelAt = rig.now();
  Notch(rig, 1);
  rig.runFor(3);

  const auto posted = rig.posted();
  ASSERT_EQ(rig.posted(kDFRFingerDown).size(), 1u);
  ASSERT_EQ(rig.posted(kDFRFingerUp).size(), 1u);
  const std::size_t down = IndexOf(posted, kDFRFingerDown), up = IndexOf(posted, kDFRFingerUp);
  EXPECT_EQ(up, posted.size() - 1) << "nothing after the lift";
  EXPECT_EQ(posted[down].x, 340) << "on the centre of the item under the pointer";
  EXPECT_GE(posted[down].seconds - wheelAt, 0.06) << "after the surface left the bar";
  EXPECT_EQ(posted[down].target, "Lists Scrubber “tracks” item 29");

  const Moves moves = MovesBetween(posted, down, up);
  ASSERT_GE(moves.sliding.size(), 5u);
  double last = moves.sliding.front().x - posted[down].x;
  for (std::size_t i = 1; i < moves.sliding.size(); ++i) {
    const double step = moves.sliding[i].x - moves.sliding[i - 1].x;
    EXPECT_GT(step, 0);
    EXPECT_LE(step, last + 1e-9) << "steps shrink";
    last = step;
  }
  EXPECT_NEAR(posted[up].x - posted[down].x, 24, 0.5);
  // Held still until 0.2 s after the wheel, lifted once it has rested 0.1 rig.
  ASSERT_FALSE(moves.held.empty());
  for (const auto& h : moves.held)
    EXPECT_EQ(h.x, posted[up].x);
  const double lastSlide = moves.sliding.back().seconds;
  EXPECT_GE(posted[up].seconds, wheelAt + 0.2);
  EXPECT_GE(posted[up].seconds - lastSlide, 0.1 - 1e-9);
  EXPECT_LT(posted[up].seconds - lastSlide, 0.1 + kTick + 1e-9);

  EXPECT_NEAR(Moved(rig.element("tracks"), 2000), posted[up].x - posted[down].x, 1e-9);
  ASSERT_EQ(ScrollLines(rig).size(), 1u);
  const std::string line = ScrollLines(rig)[0];
  EXPECT_EQ(line.rfind("scrolled 24 pt in ", 0), 0u) << line;
  EXPECT_NE(line.find(", cursor at x=353 (1 wheel events, 1 strokes: ["), std::string::npos);
  EXPECT_NE(line.find("] •340→364): the list moved 24 pt (-1900 → -1876)"), std::string::npos)
      << line;
  EXPECT_FALSE(rig.delegate()->scrolling);
}

TEST(FingerStrokes, AFivePointNotchIsStretchedToTheShortestStroke) {
  Rig rig(ListsWorld());
  OnTheBar(rig, 353);
  Swipe(rig, 5);
  rig.runFor(3);
  auto downs = rig.posted(kDFRFingerDown), ups = rig.posted(kDFRFingerUp);
  ASSERT_EQ(downs.size(), 1u);
  ASSERT_EQ(ups.size(), 1u);
  const double stroke = ups[0].x - downs[0].x;
  EXPECT_GE(stroke, 11.5);
  EXPECT_LE(stroke, 12);
  EXPECT_NEAR(Moved(rig.element("tracks"), 2000), stroke, 1e-9);
  // Too short to be judged: one stroke, the scroll ends after its lift.
  const auto line = Parse(ScrollLines(rig).at(0));
  EXPECT_EQ(line.asked, 5);
  EXPECT_EQ(line.strokes, 1);
  EXPECT_EQ(line.moved, 12);
  EXPECT_EQ(Count(line.trace, "✗"), 0);
}

TEST(FingerStrokes, AtTheEndOfItsRoomTheFingerRestsLiftsAndLandsAQuarterIntoTheArea) {
  // From 1050 the first stroke is over before the live pointer comes back; from 900 it
  // lasts longer, and the live view it brings back has cleared the bar's frames.
  for (double pointer : {1050.0, 900.0}) {
    SCOPED_TRACE(pointer);
    Rig rig(RightEndWorld());
    OnTheBar(rig, pointer);
    Swipe(rig, 200);
    rig.runFor(3);
    const auto posted = rig.posted();
    const std::size_t down = IndexOf(posted, kDFRFingerDown), up = IndexOf(posted, kDFRFingerUp);
    EXPECT_NEAR(posted[up].x, 1085 - 6, 0.5) << "the end of the finger's room";
    const Moves moves = MovesBetween(posted, down, up);
    ASSERT_FALSE(moves.held.empty());
    const double rest = posted[up].seconds - moves.sliding.back().seconds;
    EXPECT_GE(rest, 0.08);
    EXPECT_LT(rest, 0.08 + kTick + 1e-9);

    // The next landing: the centre of the item under 600 + 485 / 4, the list as the
    // first stroke left it.
    const std::size_t again = IndexOf(posted, kDFRFingerDown, 1);
    const double offset = 1000 - (posted[up].x - posted[down].x);
    const double item = std::floor((600 + 485 * 0.25 - 600 + offset) / 60);
    EXPECT_NEAR(posted[again].x, 600 - offset + item * 60 + 30, 1e-9);
    // It waits for the live surface to leave the bar, a little less when none showed.
    EXPECT_NEAR(posted[again].seconds - posted[up].seconds, pointer == 900.0 ? 0.06 : 0.05, 1e-4);
    const auto shown = TimesOf(rig, "Mirelo presented bar");
    const bool backBeforeTheLift = std::any_of(shown.begin(), shown.end(), [&](double t) {
      return t > posted[down].seconds && t < posted[up].seconds;
    });
    EXPECT_EQ(backBeforeTheLift, pointer == 900.0);
    EXPECT_NEAR(Moved(rig.element("wide"), 1000), 200, 12);
  }
}

TEST(FingerStrokes, AJudgedStrokeCountsWhenTheListMovedThirtyPercentOfIt) {
  // A stroke of about 100 points to the left on a list with 29 or 30 points of room
  // left that way: 30 counts and ends the scroll; 29 is ignored, the list gets the
  // distance back and new strokes, which its end ignores too, until it is given up.
  for (double room : {29.0, 30.0}) {
    SCOPED_TRACE(room);
    const double offset = 2500 - room;
    Rig rig(R"({"apps": [{"name": "Edge", "bar": {"children": [{"name": "edge",
        "kind": "list", "frame": [100, 500], "itemCount": 50, "itemWidth": 60, "offset": )" +
            std::to_string(offset) + "}]}}]}");
    OnTheBar(rig, 353);
    Swipe(rig, -100);
    rig.runFor(4);
    const auto line = Parse(ScrollLines(rig).at(0));
    EXPECT_EQ(line.moved, -room);
    EXPECT_EQ(Moved(rig.element("edge"), offset), -room);
    const bool counts = room == 30;
    EXPECT_EQ(line.strokes, counts ? 1 : 3) << line.trace;
    EXPECT_EQ(Count(line.trace, "✗"), counts ? 0 : 3) << line.trace;
    EXPECT_EQ(Count(line.trace, " gave up"), counts ? 0 : 1) << line.trace;
    // The list was measured after the first stroke, which lifted while a live view
    // showed the pointer: the next landing went to the list, not to that view.
  }
}

TEST(FingerStrokes, ThreeIgnoredStrokesGiveUpThenOneIsEnoughTheSameWay) {
  Rig rig(R"({"apps": [{"name": "Deaf", "bar": {"children": [{"name": "deaf",
      "kind": "list", "frame": [100, 500], "itemCount": 50, "itemWidth": 60, "offset": 500,
      "ignoresStrokes": true}]}}]})");
  OnTheBar(rig, 353);
  // A stroke too short to be judged is not held against the list.
  Swipe(rig, -5);
  rig.runFor(3);
  ASSERT_EQ(ScrollLines(rig).size(), 1u);
  EXPECT_EQ(Parse(ScrollLines(rig)[0]).trace.find("✗"), std::string::npos);
  EXPECT_EQ(rig.delegate()->ignoredStrokes, 0u);

  struct Scroll {
    int lines;
    long strokes;
    double deadDirection;
    double landsAgainAt;  // the centre of the item a quarter into the list that way
  };
  const Scroll scrolls[] = {{-2, 3, -1, 470}, {-2, 1, -1, NAN}, {2, 3, 1, 230}};
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    // Onto the bar again, so that its frames are read afresh.
    rig.step(R"({"move": [0, -100]})");
    OnTheBar(rig, 353);
    const std::size_t downsBefore = rig.posted(kDFRFingerDown).size();
    Notch(rig, scrolls[i].lines);
    rig.runFor(4);
    ASSERT_EQ(ScrollLines(rig).size(), i + 2);
    const auto line = Parse(ScrollLines(rig)[i + 1]);
    EXPECT_EQ(line.strokes, scrolls[i].strokes);
    EXPECT_EQ(Count(line.trace, "✗"), scrolls[i].strokes);
    EXPECT_TRUE(line.trace.ends_with("✗ gave up")) << line.trace;
    EXPECT_EQ(line.moved, 0);
    EXPECT_EQ(rig.delegate()->deadDirection, scrolls[i].deadDirection);
    const auto downs = rig.posted(kDFRFingerDown);
    EXPECT_EQ(downs[downsBefore].x, 350) << "the item under the pointer";
    if (scrolls[i].strokes > 1) {
      EXPECT_EQ(downs[downsBefore + 1].x, scrolls[i].landsAgainAt);
    }
  }
  EXPECT_EQ(rig.transcript().matching("Deaf List “deaf” ignored the stroke").size(), 8u);
  EXPECT_EQ(rig.element("deaf").offset, 500);
}

TEST(FingerStrokes, TheReportOfAScrollThatAnotherFollowedSaysWhereTheListWas) {
  Rig rig(ListsWorld());
  OnTheBar(rig, 353);
  Notch(rig, 1, 0.6);
  Notch(rig, 1);
  rig.runFor(3);
  const auto lines = ScrollLines(rig);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(lines[0].ends_with(": the list was at -1900 before (next touch already under way)"))
      << lines[0];
  EXPECT_TRUE(lines[1].ends_with("the list moved 24 pt (-1876 → -1853)")) << lines[1];
}

TEST(FingerStrokes, TheRestAndTheEaseComeFromTheEnvironment) {
  struct Case {
    const char* environment;
    double leastRest, mostRest;  // from the last slide to the lift
    double largestStep;          // of the first stroke
    bool glides;                 // the list runs on after the lift
  };
  const double anyStep = 40;
  const std::vector<Case> cases = {
      {"{}", 0.08, 0.08 + kTick, anyStep, false},
      {R"({"MRL_STROKE_REST": "0"})", kTick, kTick, anyStep, true},
      {R"({"MRL_STROKE_REST": "soon"})", kTick, kTick, anyStep, true},
      {R"({"MRL_STROKE_REST": "0.2"})", 0.2, 0.2 + kTick, anyStep, false},
      {R"({"MRL_EDGE_EASE": "0"})", 0.08, 0.08 + kTick, 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.environment);
    Rig rig(RightEndWorld(std::string(R"("environment": )") + c.environment + ","));
    OnTheBar(rig, 900);
    Swipe(rig, 200);
    rig.runFor(3);
    const auto posted = rig.posted();
    const std::size_t down = IndexOf(posted, kDFRFingerDown), up = IndexOf(posted, kDFRFingerUp);
    const Moves moves = MovesBetween(posted, down, up);
    const double rest = posted[up].seconds - moves.sliding.back().seconds;
    EXPECT_GE(rest, c.leastRest - 1e-9);
    EXPECT_LE(rest, c.mostRest + 1e-9);
    double largest = moves.sliding.front().x - posted[down].x;
    for (std::size_t i = 1; i < moves.sliding.size(); ++i)
      largest = std::max(largest, moves.sliding[i].x - moves.sliding[i - 1].x);
    if (c.largestStep == 1)
      EXPECT_EQ(largest, 1);
    else
      EXPECT_GT(largest, 10);
    EXPECT_EQ(rig.transcript().contains("Wide List “wide” glides on"), c.glides);
  }
}

TEST(FingerStrokes, ALandingNoLongerDuePostsNothing) {
  {
    SCOPED_TRACE("the scroll ended before its landing");
    Rig rig(ListsWorld());
    OnTheBar(rig, 353);
    Notch(rig, 1, 0.03);
    rig.step(R"({"move": [0, -100]})", 1);
    EXPECT_FALSE(rig.delegate()->inBar);
    EXPECT_TRUE(rig.posted().empty());
  }
  {
    SCOPED_TRACE("a newer landing was scheduled");
    Rig rig(ListsWorld());
    OnTheBar(rig, 353);
    Notch(rig, 1, 0.01);
    rig.onMain([&] { rig.delegate()->landFingerAtX(450, 5); }, 1);
    auto downs = rig.posted(kDFRFingerDown);
    ASSERT_EQ(downs.size(), 1u);
    EXPECT_EQ(downs[0].x, 416) << "the centre of item 30 (380...452), under 450";
  }
}

TEST(FingerStrokes, NoTouchIsPostedAfterTheScrollEnds) {
  for (bool leave : {true, false}) {
    SCOPED_TRACE(leave ? "the pointer leaves the bar" : "a press begins");
    Rig rig(ListsWorld());
    OnTheBar(rig, 353);
    Notch(rig, 1);
    // Right after the finger's first slide.
    for (int i = 0; i < 500 && rig.posted(kDFRFingerMoved).empty(); ++i)
      rig.runFor(0.001);
    const std::size_t scrollTouches = rig.posted().size() + 2;
    if (leave)
      rig.step(R"({"move": [0, -100]})");
    else
      rig.button(true);
    rig.runFor(2);
    const auto posted = rig.posted();
    ASSERT_GE(posted.size(), scrollTouches);
    // One move to the shortest stroke, the lift, and after it only the press's own.
    const auto& stretch = posted[scrollTouches - 2];
    const auto& lift = posted[scrollTouches - 1];
    EXPECT_EQ(stretch.activity, kDFRFingerMoved);
    EXPECT_EQ(lift.activity, kDFRFingerUp);
    EXPECT_EQ(lift.x - posted[0].x, 12);
    EXPECT_EQ(lift.seconds, stretch.seconds);
    EXPECT_EQ(posted.size(), leave ? scrollTouches : scrollTouches + 1);
    if (!leave) {
      EXPECT_EQ(posted.back().activity, kDFRFingerDown);
      EXPECT_NEAR(posted.back().seconds - lift.seconds, 0.06, 1e-6);
    }
  }
}

TEST(FingerStrokes, TheListMovesAsFarAsTheWheelAskedWithinTheShortestStroke) {
  struct Case {
    const char* what;
    std::function<void(Rig&)> wheel;
    const char* defaults;
    double asked;
  };
  const std::vector<Case> cases = {
      {"three slow notches",
       [](Rig& rig) {
         for (int i = 0; i < 3; ++i)
           Notch(rig, -1, 1);
       },
       "{}", -72},
      {"a burst of five notches",
       [](Rig& rig) {
         for (int i = 0; i < 5; ++i)
           Notch(rig, 1, 0.05);
       },
       "{}", 120},
      {"a swipe", [](Rig& rig) { Swipe(rig, -900, 12, 0.2); }, "{}", -900},
      {"a swipe with a gain of 1.5", [](Rig& rig) { Swipe(rig, 600, 12, 0.2); },
       R"({"ScrollGain": 1.5})", 900},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Rig rig(ListsWorld(R"(, "glides": true)", std::string(R"("defaults": )") + c.defaults + ","));
    OnTheBar(rig, 353);
    c.wheel(rig);
    rig.runFor(4);
    double asked = 0, logged = 0;
    for (const auto& l : ScrollLines(rig)) {
      const auto line = Parse(l);
      EXPECT_LE(std::abs(line.moved - line.asked), 12) << l;
      asked += line.asked;
      logged += line.moved;
    }
    EXPECT_EQ(asked, c.asked);
    const double moved = Moved(rig.element("tracks"), 2000);
    EXPECT_LE(std::abs(moved - c.asked), 12 * ScrollLines(rig).size());
    EXPECT_NEAR(logged, moved, 0.5 * ScrollLines(rig).size()) << "the log says what happened";
    EXPECT_FALSE(rig.transcript().contains("glides on")) << "every lift came to rest first";
    EXPECT_EQ(rig.posted().back().activity, kDFRFingerUp);
  }
}

TEST(FingerStrokes, ASwipeToTheListsEndMovesItByTheRoomItHadLeft) {
  const double offset = 7096 - 300;  // 300 points short of its end
  Rig rig(ListsWorld(R"(, "glides": true)", "", offset));
  OnTheBar(rig, 353);
  Swipe(rig, -900, 12, 0.2);
  rig.runFor(5);
  EXPECT_EQ(Moved(rig.element("tracks"), offset), -300);
  const auto line = Parse(ScrollLines(rig).at(0));
  EXPECT_EQ(line.asked, -900);
  EXPECT_EQ(line.moved, -300);
  EXPECT_NE(line.trace.find(" gave up"), std::string::npos) << "its end ignores the strokes";
  EXPECT_TRUE(rig.transcript().contains("(at its end)"));
}

TEST(FingerStrokes, AWholeLongScrollPostsAtMostOneMoveATick) {
  Rig rig(ListsWorld("", "", 3000));
  OnTheBar(rig, 353);
  Swipe(rig, 2400, 12, 0.1);
  rig.runFor(6);
  std::map<double, int> movesAt;
  for (const auto& r : rig.posted(kDFRFingerMoved))
    ++movesAt[r.seconds];
  int most = 0;
  for (const auto& [t, n] : movesAt)
    most = std::max(most, n);
  EXPECT_EQ(most, 1);
  EXPECT_NEAR(Moved(rig.element("tracks"), 3000), Parse(ScrollLines(rig).at(0)).moved, 0.5);
  EXPECT_NEAR(Moved(rig.element("tracks"), 3000), 2000, 12) << "2000 points at most were pending";
}

TEST(FingerStrokes, AnApplicationThatAnswersSlowlyLeavesTheListUnmeasured) {
  struct Case {
    double answersAfter;
    const char* trace;  // the landing, not on an item's centre
    const char* list;
  };
  const std::vector<Case> cases = {
      {0.04, "] 353→305", "the list moved -48 pt (-1900 → -1948)"},  // slower than 0.03 s
      {0.08, "] 353→305", "no list position to compare"},            // slower than 0.05 s
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answersAfter);
    Rig rig(R"({"apps": [{"name": "Lists", "answersAfter": )" + std::to_string(c.answersAfter) +
            R"(, "bar": {"children": [
        {"name": "tracks", "kind": "scrubber", "frame": [100, 500], "itemCount": 100,
         "itemWidth": 72, "itemGap": 4, "offset": 2000}]}}]})");
    OnTheBar(rig, 353);
    Notch(rig, -2);
    rig.runFor(4);
    ASSERT_EQ(ScrollLines(rig).size(), 1u);
    const std::string line = ScrollLines(rig)[0];
    EXPECT_NE(line.find(c.trace), std::string::npos) << line;
    EXPECT_NE(line.find(c.list), std::string::npos) << line;
    EXPECT_NEAR(Moved(rig.element("tracks"), 2000), -48, 0.5);
  }
}

TEST(FingerStrokes, ThePointerIsDrawnAgainWhileTheFingerStrokes) {
  for (bool otherBarInFront : {false, true}) {
    SCOPED_TRACE(otherBarInFront ? "another application's bar over the whole bar" : "plain");
    std::string world = ListsWorld();
    if (otherBarInFront)
      world.insert(world.find("{\"name\": \"Lists\""), R"({"name": "Radio", "policy": "accessory",
          "modalPresented": true, "modalBar": {"children": [{"title": "Play"}]}}, )");
    Rig rig(world);
    OnTheBar(rig, 353);
    Swipe(rig, -300);
    rig.runFor(0.6);
    const auto downs = rig.posted(kDFRFingerDown);
    ASSERT_FALSE(downs.empty());
    auto shown = TimesOf(rig, "Mirelo presented bar");
    const bool back = std::any_of(shown.begin(), shown.end(), [&](double t) {
      return std::abs(t - (downs[0].seconds + 0.15)) < 1e-3;
    });
    EXPECT_EQ(back, !otherBarInFront);
  }
}

}  // namespace
