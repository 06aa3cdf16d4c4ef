// Script actions of real fingers on the bar: a finger going down, moving and up, a
// tap (held as long as a step says), a double tap, a stroke (a slide) and a flick.
#include <algorithm>

#include "Machine.h"
#include "platform/TouchBar.h"
#include "scenario/ScriptActions.h"

namespace sim::scenario {

namespace {

struct Touch : Timed {
  std::uint64_t id = 1;
  std::int64_t activity = kDFRFingerDown;
  std::optional<double> x;  // none: where the finger is
};

struct Tap : Timed {
  std::uint64_t id = 1;
  double x = 0;
};

// Down at the first x, `count` moves to the second, up there.
struct Stroke : Timed {
  std::uint64_t id = 1;
  double from = 0, to = 0;
  std::int64_t count = 1;
};

// Two taps at one x: down, up, down, up.
struct DoubleTap : Timed {
  std::uint64_t id = 1;
  double x = 0;
};

void RequireUp(StepReader& r, std::uint64_t id) {
  if (r.state().fingerDown[id]) r.value().fail("finger " + std::to_string(id) + " is already down");
}

// The event-th event of a stroke: down at its start, its moves, up where it ended.
void StrokeEvent(ScriptRun& run, const Stroke& s, std::size_t event) {
  const auto i = static_cast<std::int64_t>(event);
  double x = s.from + (s.to - s.from) * static_cast<double>(std::min(i, s.count)) /
                          static_cast<double>(s.count);
  run.world.bar.touch(s.id,
                      i == 0             ? kDFRFingerDown
                      : i == s.count + 1 ? kDFRFingerUp
                                         : kDFRFingerMoved,
                      x);
}

}  // namespace

std::vector<ScriptAction> FingerActions() {
  return {
      MakeAction(
          "finger", {"x", "id"},
          [](StepReader& r) {
            const Node& step = r.step();
            std::string what = r.value().oneOf({"down", "move", "up"});
            Touch t;
            t.id = r.finger();
            if (step.has("x")) t.x = step["x"].number();
            if (!t.x && what != "up") step.fail("a finger going " + what + " needs an \"x\"");
            bool& isDown = r.state().fingerDown[t.id];
            if (what == "down" && isDown)
              r.value().fail("finger " + std::to_string(t.id) + " is already down");
            if (what != "down" && !isDown)
              r.value().fail("finger " + std::to_string(t.id) + " is not down");
            isDown = what != "up";
            t.activity = what == "down" ? kDFRFingerDown
                         : what == "up" ? kDFRFingerUp
                                        : kDFRFingerMoved;
            return t;
          },
          [](ScriptRun& run, const Touch& t, std::size_t) {
            double where = t.x ? *t.x : run.fingers[t.id];
            run.fingers[t.id] = where;
            run.world.bar.touch(t.id, t.activity, where);
          }),
      MakeAction(
          "tap", {"id", "hold"},
          [](StepReader& r) {
            Tap t;
            t.x = r.value().number();
            t.id = r.finger();
            RequireUp(r, t.id);
            t.offsets = {0, r.step().seconds("hold", 0.08)};
            return t;
          },
          [](ScriptRun& run, const Tap& t, std::size_t i) {
            run.world.bar.touch(t.id, i == 0 ? kDFRFingerDown : kDFRFingerUp, t.x);
          }),
      MakeAction(
          "doubleTap", {"id", "hold", "gap"},
          [](StepReader& r) {
            DoubleTap t;
            t.x = r.value().number();
            t.id = r.finger();
            RequireUp(r, t.id);
            const double hold = r.step().seconds("hold", 0.06);
            const double gap = r.step().seconds("gap", 0.12);
            t.offsets = {0, hold, hold + gap, hold + gap + hold};
            return t;
          },
          [](ScriptRun& run, const DoubleTap& t, std::size_t i) {
            run.world.bar.touch(t.id, i % 2 == 0 ? kDFRFingerDown : kDFRFingerUp, t.x);
          }),
      MakeAction(
          "flick", {"id", "steps", "over"},
          [](StepReader& r) {
            auto xs = r.value().numbers({2});
            Stroke s;
            s.id = r.finger();
            RequireUp(r, s.id);
            s.from = xs[0];
            s.to = xs[1];
            s.count = r.steps(6);
            // Quick, and lifted while still moving: the last move and the lift are one
            // tick apart.
            s.offsets = Spread(s.count + 2, r.step().seconds("over", 0.1));
            return s;
          },
          [](ScriptRun& run, const Stroke& s, std::size_t event) { StrokeEvent(run, s, event); }),
      MakeAction(
          "stroke", {"id", "steps", "over"},
          [](StepReader& r) {
            auto xs = r.value().numbers({2});
            Stroke s;
            s.id = r.finger();
            RequireUp(r, s.id);
            s.from = xs[0];
            s.to = xs[1];
            s.count = r.steps(10);
            s.offsets = Spread(s.count + 2, r.over(s.count + 1));
            return s;
          },
          [](ScriptRun& run, const Stroke& s, std::size_t event) { StrokeEvent(run, s, event); }),
  };
}

}  // namespace sim::scenario
