// The simulated machine the benchmarks start Mirelo on: a world file's text read as
// mirelo-sim reads it, with Mirelo's Dock switched off unless the world's defaults say
// otherwise (a run without arguments brings the Dock up whenever the pointer is on the
// bar, and the benchmarks of the pointer, the bar's reading and the wheel measure the
// applications' bars), and the pointer pushed onto the bar as a user pushes it.
#pragma once

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "Machine.h"
#include "app/AppDelegate.h"
#include "platform/Application.h"
#include "scenario/JsonReader.h"
#include "scenario/WorldFile.h"

namespace bench {

inline std::shared_ptr<AppDelegate> Delegate() {
  return std::dynamic_pointer_cast<AppDelegate>(NSApplication::shared().delegate());
}

// The machine of the world, Mirelo not yet launched.
inline std::unique_ptr<sim::Machine> MachineOf(const std::string& world = "{}") {
  using namespace sim::scenario;
  nlohmann::json document = nlohmann::json::parse(R"({"defaults": {"DockEnabled": false}})");
  document.merge_patch(ParseJsonText(world, "bench world"));
  auto m = std::make_unique<sim::Machine>();
  ApplyWorld(ParseWorld(document, "bench world"), *m);
  return m;
}

// Mirelo launched on the world, the machine not yet run.
inline std::unique_ptr<sim::Machine> Launched(const std::string& world = "{}") {
  auto m = MachineOf(world);
  m->launch();
  return m;
}

// At `at` seconds the pointer is set down on the built-in screen's bottom row at screen
// x and pushed 60 points further down in one movement (45 take it onto the bar); the
// machine runs until `until`.
inline void PushOntoTheBar(sim::Machine& m, double screenX, double at, double until) {
  m.at(at, [&w = m.world(), screenX] {
    w.placePointer(CGPoint{screenX, 0});
    w.movePointer(0, 60);
  });
  m.runUntil(until);
}

}  // namespace bench
