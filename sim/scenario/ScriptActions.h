// The actions a script's steps do. Each is an entry of a registry: its name, the
// options a step with it may have, a reader that checks the step against the world
// before anything runs, and the action that runs at the step's time (or at the times
// a gesture spreads over) through the world's operations. The entries are split by
// domain, one file each: ScriptPointer.cpp (the pointer and the mouse), ScriptKeys.cpp,
// ScriptFingers.cpp (fingers on the bar), ScriptApps.cpp (applications, their bundles,
// windows and notifications), ScriptDock.cpp (the system Dock), ScriptSystem.cpp (the
// machine's settings), ScriptMenus.cpp (menus
// and alerts), ScriptRecords.cpp (pictures and notes).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "scenario/JsonReader.h"
#include "scenario/ScriptFile.h"
#include "scenario/WorldFile.h"

namespace sim::scenario {

// What reading a script keeps from one step to the next.
struct ScriptState {
  const WorldSpec& world;
  std::map<std::uint64_t, bool> fingerDown;  // real fingers the steps left down
  std::map<std::string, std::shared_ptr<const AppSpec>> launched;  // new applications
  bool pictures = false;                                           // a step takes pictures
};

// One step being read: the step, its action's value, its time, and the checks the
// actions share.
class StepReader {
 public:
  StepReader(const Node& step, const std::string& action, double at, ScriptState& state)
      : step_(step), value_(step[action]), at_(at), state_(state) {}

  const Node& step() const { return step_; }
  const Node& value() const { return value_; }
  double at() const { return at_; }
  ScriptState& state() { return state_; }

  // "steps": how many events, 1 to 100000.
  std::int64_t steps(std::int64_t fallback) const;
  // "over": how long `count` events take; by default 1/60 s apart.
  double over(std::int64_t count) const;
  // "id": a real finger, numbered from 1 (default 1).
  std::uint64_t finger() const;
  // An application a step names: one of the world's, or one the script launched earlier.
  std::string appName(const Node& n) const;
  const AppSpec* appSpec(const std::string& name) const;

 private:
  const Node& step_;
  Node value_;
  double at_;
  ScriptState& state_;
};

// What every reader returns: when its step's events happen, in seconds after the
// step's time (one event at once unless it says otherwise), with the values its
// action needs beside them.
struct Timed {
  std::vector<double> offsets{0};
};
// `count` offsets spread evenly over `over` seconds.
std::vector<double> Spread(std::int64_t count, double over);

// One entry of the registry.
struct ScriptAction {
  std::string name;
  std::vector<std::string> options;
  // Reads and checks a step, and returns its events.
  std::function<std::vector<ScriptEvent>(StepReader&)> read;
};

// An entry from a reader, which returns its values (a struct derived from Timed), and
// an action, which runs the values' `event`-th event on the machine.
template <class Reader, class Action>
ScriptAction MakeAction(std::string name, std::vector<std::string> options, Reader reader,
                        Action action) {
  using Values = std::invoke_result_t<Reader, StepReader&>;
  static_assert(std::is_base_of_v<Timed, Values>, "a reader returns its events' times");
  ScriptAction entry{std::move(name), std::move(options), nullptr};
  entry.read = [reader, action](StepReader& step) {
    auto values = std::make_shared<const Values>(reader(step));
    std::vector<ScriptEvent> events;
    for (std::size_t i = 0; i < values->offsets.size(); ++i)
      events.push_back(
          ScriptEvent{step.at() + values->offsets[i],
                      [values, action, i](ScriptRun& run) { action(run, *values, i); }});
    return events;
  };
  return entry;
}

// The domains' entries.
std::vector<ScriptAction> PointerActions();
std::vector<ScriptAction> KeyActions();
std::vector<ScriptAction> FingerActions();
std::vector<ScriptAction> AppActions();
std::vector<ScriptAction> SystemDockActions();
std::vector<ScriptAction> SystemActions();
std::vector<ScriptAction> MenuActions();
std::vector<ScriptAction> RecordActions();

}  // namespace sim::scenario
