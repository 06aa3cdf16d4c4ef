// The diagnostic commands as the command line gives them: the switches, found anywhere
// among the arguments with their values in the arguments that follow, and the plan of a
// scripted run, with the bounds that keep it sound whatever is typed.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// The switches of a command line: found anywhere after the program's path; a switch's
// values are the arguments that follow it. Numbers are read leniently: text that is
// not a number reads as 0.
class Switches {
 public:
  explicit Switches(std::vector<std::string> arguments) : arguments_(std::move(arguments)) {}

  // The position of a switch (the first, when it is given more than once).
  std::optional<std::size_t> find(const std::string& name) const;
  bool has(const std::string& name) const { return find(name).has_value(); }
  // The text of the n-th argument after position k; "" past the end.
  std::string text(std::size_t k, std::size_t n) const;
  // That argument read as a number.
  double number(std::size_t k, std::size_t n) const;
  // The number after a switch; `absent` when the switch is not given.
  double numberAfter(const std::string& name, double absent) const;

 private:
  std::vector<std::string> arguments_;
};

// One step of a scripted run at its time, in seconds from the run's start: a position
// of the pointer on the bar, or a wheel distance.
struct TimedValue {
  double at = 0;
  double value = 0;
};

// What a scripted run ("--show", "--tap", "--drag", "--scroll") is to do.
struct ScriptedRun {
  // The bar x to operate at: the number after the earliest of the four switches.
  double x = 0;
  // "--tap": a press at 2.3 s, released after the hold ("--hold", milliseconds, 100 when
  // absent).
  bool tap = false;
  double holdMs = 100;
  // "--drag": a press at 2.2 s, the pointer at these positions, the release at 3.3 s.
  bool drag = false;
  std::vector<TimedValue> dragSteps;
  // "--scroll": these wheel distances.
  bool scroll = false;
  std::vector<TimedValue> wheel;
  // "--stay": seconds added before the summary and the end, with a status line each
  // whole second of it.
  double stay = 0;
};

// Bounds of a scripted run: a negative hold, stay, stream or number of notches reads as
// 0; a stay or a stream lasts at most an hour, and a hold as long; at most 10,000
// notches are turned; bar positions and wheel distances beyond 100,000 points (a bar is
// about a thousand wide) are taken as that, so that every position stays finite.
inline constexpr double kLongestHoldMs = 3600 * 1000;
inline constexpr double kLongestStay = 3600;
inline constexpr double kLongestStream = 3600;
inline constexpr double kMostNotches = 10000;
inline constexpr double kFarthestBarX = 100000;

// The scripted run the arguments ask for; none when they name none of its switches.
std::optional<ScriptedRun> ReadScriptedRun(const Switches& switches);
