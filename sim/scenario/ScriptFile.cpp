/*
 * Turns a script document into a list of timed events and puts them on a machine's clock. The
 * private Reader walks the steps in order, finds the one registry entry each step is for, and
 * hands that entry a StepReader carrying the step and the shared ScriptState. The entry checks the
 * step and returns its events, which are collected in a Script. A mistake throws while reading, so
 * a script that fails has run nothing. ScheduleScript then hands every event to the machine, where
 * it acts through the ScriptRun.
 */
#include "scenario/ScriptFile.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>

#include "Machine.h"
#include "scenario/ScriptActions.h"

namespace sim::scenario {

namespace {

// Every action of every domain, in the order the messages list them.
const std::vector<ScriptAction>& Actions() {
  // Built once, on first use, and never changed afterwards, so the pointers to entries that
  // Reader::step keeps stay valid.
  static const std::vector<ScriptAction> actions = [] {
    std::vector<ScriptAction> all;
    for (auto domain : {PointerActions, KeyActions, FingerActions, AppActions, SystemDockActions,
                        SystemActions, MenuActions, RecordActions})
      for (auto& entry : domain())
        all.push_back(std::move(entry));
    return all;
  }();
  return actions;
}

std::string Fmt(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

// Reads the script's steps into events.
class Reader {
 public:
  Reader(const std::string& file, const WorldSpec& world) : state_{world, {}, {}, false} {
    script_.file = file;
  }

  Script read(const Node& root) {
    root.expectObject({"description", "until", "steps"});
    if (root.has("description")) root["description"].string();
    if (root.has("until")) {
      // positive() supplies the value; the seconds() call after it is there for its check alone,
      // and its result is dropped.
      script_.until = root["until"].positive();
      root["until"].seconds();
    }
    if (root.has("steps")) {
      Node steps = root["steps"];
      for (std::size_t i = 0; i < steps.size(); ++i)
        step(steps[i]);
    }
    // Can only be judged once all steps are read. Stopping exactly at the last event is allowed.
    if (script_.until && *script_.until < script_.lastEvent)
      root["until"].fail("the script stops at " + Fmt(*script_.until) +
                         " s, before its last event at " + Fmt(script_.lastEvent) + " s");
    script_.pictures = state_.pictures;
    return std::move(script_);
  }

 private:
  void step(const Node& step) {
    if (!step.isObject()) step.fail("expected an object (a step)");
    // The step's action: the one key that names an action and is not an option of
    // another action the step names ("key" of a "preference", "activate" of a "launch").
    std::vector<const ScriptAction*> named;
    for (const auto& a : Actions())
      if (step.has(a.name)) named.push_back(&a);
    const ScriptAction* action = nullptr;
    // A candidate wins when every other action named in the step is among its options. For a step
    // with "launch" and "activate", "launch" lists "activate" as an option and wins, while
    // "activate" has no options and does not.
    for (const auto* candidate : named) {
      bool coversOthers = true;
      for (const auto* other : named)
        if (other != candidate && std::find(candidate->options.begin(), candidate->options.end(),
                                            other->name) == candidate->options.end())
          coversOthers = false;
      if (coversOthers) action = candidate;
    }
    if (!action && named.size() > 1)
      step[named[1]->name].fail("a step does one thing: this one has both \"" + named[0]->name +
                                "\" and \"" + named[1]->name + "\"");
    if (!action) {
      std::vector<std::string> keys = {"at"};
      for (const auto& a : Actions())
        keys.push_back(a.name);
      step.expectObject(keys);  // a misspelt action is reported as such
      step.fail("a step needs an action (move, push, click, key, finger, launch, picture...)");
    }
    std::vector<std::string> allowed = {"at", action->name};
    allowed.insert(allowed.end(), action->options.begin(), action->options.end());
    step.expectObject(allowed);

    double at = step["at"].seconds();
    // Equal times are allowed; such steps keep their order in the file.
    if (at < previousAt_)
      step["at"].fail("steps are in time order: this one is at " + Fmt(at) + " s, after one at " +
                      Fmt(previousAt_) + " s");
    previousAt_ = at;

    StepReader reader(step, action->name, at, state_);
    for (auto& event : action->read(reader)) {
      if (event.at > kLatestSeconds)
        step.fail("its last event is beyond the virtual clock's range (at most " +
                  LatestSecondsText() + " s)");
      // A gesture can outlast the steps after it, so the maximum is kept: a tap at 1 s held for 2
      // s ends at 3 s, after a step at 2 s. The events list is therefore not sorted by time.
      script_.lastEvent = std::max(script_.lastEvent, event.at);
      script_.events.push_back(std::move(event));
    }
  }

  ScriptState state_;
  Script script_;
  double previousAt_ = 0;
};

}  // namespace

// ---- what the actions share

std::int64_t StepReader::steps(std::int64_t fallback) const {
  std::int64_t n = step_.integer("steps", fallback);
  if (n < 1 || n > 100000) step_["steps"].fail("between 1 and 100000 events");
  return n;
}

double StepReader::over(std::int64_t count) const {
  // The default counts the gaps, not the events: 7 events have 6 gaps and take 0.1 s, and a single
  // event takes 0 s.
  return step_.seconds("over", static_cast<double>(count - 1) / 60.0);
}

std::uint64_t StepReader::finger() const {
  if (!step_.has("id")) return 1;
  std::int64_t id = step_["id"].integer();
  if (id < 1) step_["id"].fail("real fingers are numbered from 1");
  return static_cast<std::uint64_t>(id);
}

std::string StepReader::appName(const Node& n) const {
  std::string name = n.nonEmptyString();
  if (!state_.world.appNamed(name) && !state_.launched.count(name))
    n.fail("no application named \"" + name +
           "\" in the world (apps, installedApps) or launched earlier by the script");
  return name;
}

const AppSpec* StepReader::appSpec(const std::string& name) const {
  if (auto it = state_.launched.find(name); it != state_.launched.end()) return it->second.get();
  return state_.world.appNamed(name);
}

std::vector<double> Spread(std::int64_t count, double over) {
  std::vector<double> offsets;
  // The first offset is 0 and the last is `over`: 3 events over 1 s fall at 0, 0.5 and 1. A single
  // event gets 0, which avoids dividing by zero.
  for (std::int64_t i = 0; i < count; ++i)
    offsets.push_back(count > 1 ? over * static_cast<double>(i) / static_cast<double>(count - 1)
                                : 0);
  return offsets;
}

// ---- scripts

Script ParseScript(const nlohmann::json& document, const std::string& file,
                   const WorldSpec& world) {
  return Reader(file, world).read(Node(document, file));
}

Script ParseScriptText(const std::string& text, const std::string& file, const WorldSpec& world) {
  return ParseScript(ParseJsonText(text, file), file, world);
}

Script LoadScript(const std::filesystem::path& path, const WorldSpec& world) {
  return ParseScript(ReadJsonFile(path), path.string(), world);
}

void ScheduleScript(const Script& script, ScriptRun& run) {
  for (const auto& e : script.events) {
    // The action is copied into the scheduled block, so the Script may be gone when it fires; the
    // ScriptRun is only pointed to.
    auto block = e.run;
    ScriptRun* r = &run;
    run.machine.at(e.at, [block, r] { block(*r); });
  }
}

}  // namespace sim::scenario
