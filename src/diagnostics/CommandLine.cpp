// The switches of the diagnostic commands and the timetable of a scripted run.
#include "diagnostics/CommandLine.h"

#include <algorithm>

#include "platform/Strings.h"

namespace {

// The timetable of a scripted run, in seconds from its start.
constexpr double kDefaultHoldMs = 100;
constexpr double kDragStepsFrom = 2.4;
constexpr double kDragStep = 0.04;
constexpr int kDragSteps = 20;
constexpr int kDragStepsOut = 10;
constexpr double kWheelFrom = 2.3;
constexpr double kStreamRate = 60;
constexpr double kNotchEvery = 0.35;
constexpr int kWheelSplit = 20;
constexpr double kWheelSplitEvery = 0.03;

// A negative value reads as 0, and one above `most` as `most`.
double AtMost(double value, double most) {
  return std::clamp(value, 0.0, most);
}

double BarPosition(double value) {
  return std::clamp(value, -kFarthestBarX, kFarthestBarX);
}

}  // namespace

std::optional<std::size_t> Switches::find(const std::string& name) const {
  for (std::size_t i = 1; i < arguments_.size(); ++i)
    if (arguments_[i] == name) return i;
  return std::nullopt;
}

std::string Switches::text(std::size_t k, std::size_t n) const {
  return k + n < arguments_.size() ? arguments_[k + n] : std::string();
}

double Switches::number(std::size_t k, std::size_t n) const {
  return NSStringDoubleValue(text(k, n));
}

double Switches::numberAfter(const std::string& name, double absent) const {
  auto k = find(name);
  return k ? number(*k, 1) : absent;
}

std::optional<ScriptedRun> ReadScriptedRun(const Switches& switches) {
  std::optional<std::size_t> first;
  for (const char* name : {"--show", "--tap", "--drag", "--scroll"}) {
    auto k = switches.find(name);
    if (k && (!first || *k < *first)) first = k;
  }
  if (!first) return std::nullopt;

  ScriptedRun run;
  run.x = BarPosition(switches.number(*first, 1));
  run.stay = AtMost(switches.numberAfter("--stay", 0), kLongestStay);

  run.tap = switches.has("--tap");
  run.holdMs = AtMost(switches.numberAfter("--hold", kDefaultHoldMs), kLongestHoldMs);

  if (auto drag = switches.find("--drag")) {
    run.drag = true;
    const double to = BarPosition(switches.number(*drag, 2));
    const bool back = switches.has("--back");
    for (int j = 1; j <= kDragSteps; ++j) {
      // Out to the second number in ten steps; then back in ten more with "--back",
      // else resting there.
      const double f = j <= kDragStepsOut ? j / 10.0 : back ? (kDragSteps - j) / 10.0 : 1.0;
      run.dragSteps.push_back({kDragStepsFrom + kDragStep * j, run.x + (to - run.x) * f});
    }
  }

  if (auto scroll = switches.find("--scroll")) {
    run.scroll = true;
    const double d = BarPosition(switches.number(*scroll, 2));
    if (switches.has("--stream")) {
      // A steady stream of r seconds, 60 distances a second.
      const double r = AtMost(switches.numberAfter("--stream", 0), kLongestStream);
      for (long i = 0; static_cast<double>(i) < r * kStreamRate; ++i)
        run.wheel.push_back({kWheelFrom + static_cast<double>(i) / kStreamRate, d});
    } else if (switches.has("--notches")) {
      const double n = AtMost(switches.numberAfter("--notches", 0), kMostNotches);
      for (long i = 0; static_cast<double>(i) <= n - 1; ++i)
        run.wheel.push_back({kWheelFrom + kNotchEvery * static_cast<double>(i), d});
    } else {
      // The distance spread over twenty smaller ones.
      for (int i = 0; i < kWheelSplit; ++i)
        run.wheel.push_back({kWheelFrom + kWheelSplitEvery * i, d / kWheelSplit});
    }
  }
  return run;
}
