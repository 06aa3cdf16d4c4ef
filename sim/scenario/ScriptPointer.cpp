// Script actions of the pointer and the mouse: motion, pushes against the bottom
// edge, buttons, wheel turns and trackpad gestures.
#include <cmath>

#include "Machine.h"
#include "platform/Events.h"
#include "scenario/ScriptActions.h"

namespace sim::scenario {

namespace {

// The name has passed oneOf, so whatever is not "left" is "right". The results are the button
// numbers that mouseButton takes.
int ButtonOf(const Node& n) {
  return n.oneOf({"left", "right"}) == "left" ? 0 : 1;
}

// The tests below must cover the names in the list: "none" has no test of its own and falls
// through to the last line, and so would a name added to the list alone.
std::uint64_t PhaseOf(const Node& n) {
  std::string s =
      n.oneOf({"none", "began", "stationary", "changed", "ended", "cancelled", "mayBegin"});
  if (s == "began") return NSEventPhaseBegan;
  if (s == "stationary") return NSEventPhaseStationary;
  if (s == "changed") return NSEventPhaseChanged;
  if (s == "ended") return NSEventPhaseEnded;
  if (s == "cancelled") return NSEventPhaseCancelled;
  if (s == "mayBegin") return NSEventPhaseMayBegin;
  return NSEventPhaseNone;
}

// Negative numbers work too: -2 equals its floor, while -2.5 has the floor -3 and is refused.
bool Whole(double v) {
  return std::floor(v) == v;
}

// Holds the share of one event, not the whole distance of the step.
struct Motion : Timed {
  double dx = 0, dy = 0;
};

// Measured when the step begins, from wherever the pointer is then.
struct Destination : Timed {
  double x = 0, y = 0;
  std::int64_t count = 1;
  // Shared because the runner gets the step as const: event 0 stores the share here and the later
  // events read it. Copies of the step point to the same value.
  std::shared_ptr<CGPoint> each = std::make_shared<CGPoint>();
};

// The distance to the screen's edge is unknown at parse time, so only the part beyond it is kept,
// and the share of one event is worked out by event 0, as for Destination.
struct Push : Timed {
  double beyond = 0;
  std::int64_t count = 1;
  std::shared_ptr<double> each = std::make_shared<double>(0);
};

struct Button : Timed {
  int button = 0;
  bool down = true;  // press and release; a click goes down, then up
};

struct Wheel : Timed {
  double dx = 0, dy = 0;
  bool precise = true;
  std::uint64_t phase = NSEventPhaseNone, momentum = NSEventPhaseNone;
  std::optional<std::array<std::int64_t, 2>> lines;
};

// A trackpad gesture: `count` events sharing the distance, then one that ends it.
struct Gesture : Timed {
  // The share of one moving event; the closing event carries no distance.
  double dx = 0, dy = 0;
  std::int64_t count = 1;
};

}  // namespace

// An action here pairs a reader, which checks the step and sets the offsets of its events, with a
// runner, whose last argument is the index of the event within the step. Runners that treat the
// first or last event differently rely on that index.
std::vector<ScriptAction> PointerActions() {
  return {
      MakeAction(
          "move", {"steps", "over"},
          [](StepReader& r) {
            auto d = r.value().numbers({2});
            auto n = r.steps(1);
            Motion m;
            m.offsets = Spread(n, r.over(n));
            // The distance is divided among the events: [90, 0] in 3 steps moves 30 each time.
            m.dx = d[0] / static_cast<double>(n);
            m.dy = d[1] / static_cast<double>(n);
            return m;
          },
          [](ScriptRun& run, const Motion& m, std::size_t) { run.world.movePointer(m.dx, m.dy); }),
      MakeAction(
          "moveTo", {"steps", "over"},
          [](StepReader& r) {
            auto p = r.value().numbers({2});
            Destination d;
            d.x = p[0];
            d.y = p[1];
            d.count = r.steps(1);
            d.offsets = Spread(d.count, r.over(d.count));
            return d;
          },
          [](ScriptRun& run, const Destination& d, std::size_t i) {
            // Measured at the first event, since earlier steps may have moved the pointer after
            // parsing. Screen y grows upwards but movePointer's dy grows downwards, hence the
            // swapped subtraction: from y 500 to y 300 in 4 events gives +50 each.
            if (i == 0) {
              CGPoint from = run.world.input.location;
              *d.each = CGPoint{(d.x - from.x) / static_cast<double>(d.count),
                                (from.y - d.y) / static_cast<double>(d.count)};
            }
            run.world.movePointer(d.each->x, d.each->y);
          }),
      MakeAction(
          "push", {"steps", "over"},
          [](StepReader& r) {
            Push p;
            p.beyond = r.value().nonNegative();
            p.count = r.steps(20);
            p.offsets = Spread(p.count, r.over(p.count));
            return p;
          },
          [](ScriptRun& run, const Push& p, std::size_t i) {
            World& w = run.world;
            if (i == 0) {
              // Down to the bottom row of the pointer's screen, then further.
              const Screen* s = w.pointerScreenAt(w.input.location);
              // With the pointer at y 400, a lowest row of 0, 40 beyond and 20 events, the share
              // is (400 + 40) / 20 = 22. If no screen is found, only the part beyond is spread.
              double toEdge = s ? w.input.location.y - s->lowestPointerY() : 0;
              *p.each = (toEdge + p.beyond) / static_cast<double>(p.count);
            }
            w.movePointer(0, *p.each);
          }),
      MakeAction(
          "press", {},
          [](StepReader& r) {
            Button b;
            b.button = ButtonOf(r.value());
            return b;
          },
          [](ScriptRun& run, const Button& b, std::size_t) {
            run.world.mouseButton(b.button, true);
          }),
      MakeAction(
          "release", {},
          [](StepReader& r) {
            Button b;
            b.button = ButtonOf(r.value());
            return b;
          },
          [](ScriptRun& run, const Button& b, std::size_t) {
            run.world.mouseButton(b.button, false);
          }),
      MakeAction(
          "click", {"hold"},
          [](StepReader& r) {
            Button b;
            b.button = ButtonOf(r.value());
            // Two events: index 0 presses at once and index 1 releases after the hold, 0.08
            // seconds unless given.
            b.offsets = {0, r.step().seconds("hold", 0.08)};
            return b;
          },
          [](ScriptRun& run, const Button& b, std::size_t i) {
            run.world.mouseButton(b.button, i == 0);
          }),
      MakeAction(
          "wheel", {"precise", "lines", "phase", "momentumPhase", "steps", "over"},
          [](StepReader& r) {
            const Node& step = r.step();
            auto d = r.value().numbers({2});
            Wheel w;
            // Unlike move and scroll, the turn is not divided: with "steps": 3, a value of [0, 1]
            // is sent whole with each event.
            w.dx = d[0];
            w.dy = d[1];
            // Read before "lines", whose check depends on it.
            w.precise = step.boolean("precise", true);
            if (step.has("phase")) w.phase = PhaseOf(step["phase"]);
            if (step.has("momentumPhase")) w.momentum = PhaseOf(step["momentumPhase"]);
            // A notched wheel needs whole numbers somewhere: in "lines" if given, and then the
            // value may be a fraction, otherwise in the value itself. So [0, 0.5] with "precise":
            // false passes only with "lines".
            if (step.has("lines")) {
              if (w.precise)
                step["lines"].fail("only a notched wheel (\"precise\": false) counts lines");
              auto l = step["lines"].numbers({2});
              if (!Whole(l[0]) || !Whole(l[1])) step["lines"].fail("line counts are whole numbers");
              w.lines = std::array<std::int64_t, 2>{static_cast<std::int64_t>(l[0]),
                                                    static_cast<std::int64_t>(l[1])};
            } else if (!w.precise && (!Whole(d[0]) || !Whole(d[1]))) {
              r.value().fail(
                  "a notched wheel turns by whole lines (give \"lines\" for a part of one)");
            }
            auto n = r.steps(1);
            w.offsets = Spread(n, r.over(n));
            return w;
          },
          [](ScriptRun& run, const Wheel& w, std::size_t) {
            run.world.wheel(w.dx, w.dy, w.precise, w.phase, w.momentum, w.lines);
          }),
      MakeAction(
          "scroll", {"steps", "over"},
          [](StepReader& r) {
            auto d = r.value().numbers({2});
            Gesture g;
            g.count = r.steps(10);
            g.dx = d[0] / static_cast<double>(g.count);
            g.dy = d[1] / static_cast<double>(g.count);
            // One offset more than the count, for the event that ends the gesture. The default
            // duration is 1/60 second per moving event, so 10 of them give about 0.17 seconds.
            g.offsets =
                Spread(g.count + 1, r.step().seconds("over", static_cast<double>(g.count) / 60.0));
            return g;
          },
          [](ScriptRun& run, const Gesture& g, std::size_t i) {
            // The index equal to the count is the closing event, sent with no distance. With a
            // count of 1 the gesture is began, then ended, with no changed between.
            if (static_cast<std::int64_t>(i) == g.count)
              run.world.wheel(0, 0, true, NSEventPhaseEnded, NSEventPhaseNone);
            else
              run.world.wheel(g.dx, g.dy, true, i == 0 ? NSEventPhaseBegan : NSEventPhaseChanged,
                              NSEventPhaseNone);
          }),
  };
}

}  // namespace sim::scenario
