// The rig for the Dock model's end-to-end tests: a world and a script written as world
// and script files are, Mirelo running with its invariants checked, and the Dock's model
// and operation sets driven from the test on the main thread. Icons are described one line
// each ("kept Mail running Mail front badge 3", "open Notes", "trash full"), so a test
// compares whole lists.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "dock/model/DockIcon.h"
#include "dock/model/DockModel.h"
#include "scenario/WorldFile.h"
#include "support/Rig.h"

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

class DockWorld : public testing_support::Rig {
 public:
  // The world (a world file's text) set up and Mirelo started; the script (a script
  // file's text, on that world) scheduled from the start.
  explicit DockWorld(const std::string& worldText, const std::string& scriptText = "")
      : Rig(testing_support::RigOptions{.world = worldText, .settle = 0}) {
    if (!scriptText.empty()) runScriptFile(scriptText, now());
  }
  // Models go before the machine: they leave the workspace's notifications on the way.
  ~DockWorld() {
    if (!models_.empty()) onMain([this] { models_.clear(); });
  }

  sim::World& w() { return world(); }

  // A new model, made on the main thread; the test keeps it (and may let it go).
  std::shared_ptr<DockModel> makeModel() {
    std::shared_ptr<DockModel> model;
    onMain([&] { model = DockModel::create(); });
    models_.push_back(model);
    return model;
  }
  void drop(std::shared_ptr<DockModel>& model) {
    std::erase(models_, model);
    onMain([&] { model.reset(); });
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
    const auto* entry = spec().appNamed(name);
    EXPECT_TRUE(entry) << "no application " << name;
    return entry ? sim::scenario::InHome(entry->app.bundlePath, w().home) : "";
  }

 private:
  std::vector<std::shared_ptr<DockModel>> models_;
};

}  // namespace dock_testing
