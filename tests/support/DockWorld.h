// A simulated MacBook Pro for the Dock model's end-to-end tests: a world and a script
// written as world and script files are, Mirelo running, and the Dock's model and
// operation sets driven from the test on the main thread. Icons are described one line
// each ("kept Mail running Mail front badge 3", "open Notes", "trash full"), so a test
// compares whole lists.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "Machine.h"
#include "dock/model/DockIcon.h"
#include "dock/model/DockModel.h"
#include "scenario/JsonReader.h"
#include "scenario/ScriptFile.h"
#include "scenario/WorldFile.h"

// Pinned entries print as "{url, bundle identifier, name}" in test failures.
inline void PrintTo(const DockModel::KeptEntry& e, std::ostream* os) {
  *os << "{" << e.url << ", " << e.bundleID.value_or("(none)") << ", " << e.name << "}";
}

namespace dock_testing {

// One icon in a line: its group and name, the names of its processes, whether one is in
// front, its badge; the trash and whether it is full.
inline std::string Describe(const DockIcon& icon, const sim::World& world) {
  if (icon.kind == DockIcon::Kind::trash) return icon.trashFull ? "trash full" : "trash";
  std::string out = icon.group == DockLayout::Group::kept ? "kept " : "open ";
  out += icon.name;
  if (!icon.running.empty()) {
    out += " running";
    for (std::size_t i = 0; i < icon.running.size(); ++i) {
      auto app = world.appByPid(icon.running[i]);
      out += (i ? "," : " ") + (app ? app->name : "pid " + std::to_string(icon.running[i]));
    }
  }
  if (icon.isFront) out += " front";
  if (icon.badge) out += " badge " + *icon.badge;
  return out;
}

inline std::vector<std::string> Describe(const std::vector<DockIcon>& icons,
                                         const sim::World& world) {
  std::vector<std::string> out;
  for (const auto& icon : icons)
    out.push_back(Describe(icon, world));
  return out;
}

class DockWorld {
 public:
  // The world (a world file's text) set up and Mirelo started; the script (a script
  // file's text, on that world) scheduled from the start.
  explicit DockWorld(const std::string& worldText, const std::string& scriptText = "")
      : spec_(sim::scenario::ParseWorld(sim::scenario::ParseJsonText(worldText, "world.json"),
                                        "world.json")) {
    sim::scenario::ApplyWorld(spec_, m);
    m.launch();
    if (!scriptText.empty()) {
      script_ = sim::scenario::ParseScript(sim::scenario::ParseJsonText(scriptText, "script.json"),
                                           "script.json", spec_);
      run_ = std::make_unique<sim::scenario::ScriptRun>(sim::scenario::ScriptRun{m, w(), {}});
      sim::scenario::ScheduleScript(script_, *run_);
    }
  }
  // Models go before the machine: they leave the workspace's notifications on the way.
  ~DockWorld() {
    if (!models_.empty()) act([this] { models_.clear(); });
  }

  sim::World& w() { return m.world(); }

  // Runs a block on the main thread now, then lets `then` seconds pass.
  void act(std::function<void()> block, double then = 0.001) {
    m.at(m.now(), std::move(block));
    m.runFor(then);
  }
  void runFor(double seconds) { m.runFor(seconds); }

  // A new model, made on the main thread; the test keeps it (and may let it go).
  std::shared_ptr<DockModel> makeModel() {
    std::shared_ptr<DockModel> model;
    act([&] { model = DockModel::create(); });
    models_.push_back(model);
    return model;
  }
  void drop(std::shared_ptr<DockModel>& model) {
    std::erase(models_, model);
    act([&] { model.reset(); });
  }

  std::vector<std::string> icons(const DockModel& model) { return Describe(model.icons, w()); }

  // A running application, by name.
  sim::SimAppPtr app(const std::string& name) {
    auto found = w().appByName(name);
    EXPECT_TRUE(found) << name << " is not running";
    return found;
  }
  // Where the world put an application's bundle (running or installed).
  std::string bundlePath(const std::string& name) {
    const auto* spec = spec_.appNamed(name);
    EXPECT_TRUE(spec) << "no application " << name;
    return spec ? sim::scenario::InHome(spec->app.bundlePath, w().home) : "";
  }

  sim::Machine m;

 private:
  sim::scenario::WorldSpec spec_;
  sim::scenario::Script script_;
  std::unique_ptr<sim::scenario::ScriptRun> run_;
  std::vector<std::shared_ptr<DockModel>> models_;
};

}  // namespace dock_testing
