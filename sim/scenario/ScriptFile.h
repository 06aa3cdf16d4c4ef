// Script files: a timeline of what the user and the rest of the machine do while the
// program runs (pointer, buttons, wheel, keys, fingers on the bar, applications,
// notifications, the bar sleeping, menu choices, pictures...), read and checked in
// full before anything runs. docs/scenarios.md has the format.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

#include "scenario/WorldFile.h"

namespace sim {
class Machine;
}

namespace sim::scenario {

// What a running script keeps between its events.
struct ScriptRun {
  Machine& machine;
  World& world;
  std::map<std::uint64_t, double> fingers;  // where each real finger last was
};

// One thing that happens at a virtual time, on the main thread.
struct ScriptEvent {
  double at = 0;
  std::function<void(ScriptRun&)> run;
};

struct Script {
  std::string file;
  std::vector<ScriptEvent> events;  // in the order they are scheduled
  std::optional<double> until;      // the file's own stop time
  double lastEvent = 0;             // the time of the last event
  bool pictures = false;            // the script takes pictures of the bar
};

// Checks a script document against the world it will run on and reads it; throws
// ScenarioError naming `file` and the JSON path of the first problem.
Script ParseScript(const nlohmann::json& document, const std::string& file, const WorldSpec& world);
// The same from a document's text.
Script ParseScriptText(const std::string& text, const std::string& file, const WorldSpec& world);
Script LoadScript(const std::filesystem::path& path, const WorldSpec& world);

// Schedules every event of a script on a machine (call after launching the program;
// the run state must outlive the run).
void ScheduleScript(const Script& script, ScriptRun& run);

// Names of modifier keys ("fn", "shift", "control", "option", "command", "capsLock")
// and of keys ("a", "return", "space", "escape", "left", "f1"...), for scripts.
std::optional<std::uint64_t> ModifierFlag(const std::string& name);
std::optional<std::uint16_t> KeyCode(const std::string& name);

}  // namespace sim::scenario
