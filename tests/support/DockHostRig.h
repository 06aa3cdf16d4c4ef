// Mirelo with its Dock on a machine whose system Dock pins more applications than fit
// on the bar, the Dock host started at launch; with the show mode "always" the Dock's bar
// is presented as soon as the arrangement runs (at the first role tick, 1 s in). The rig
// counts the host's changes, finds tiles by name in bar x and sets the program's
// defaults as another process would.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "dock/host/DockHost.h"
#include "support/Rig.h"

namespace dock_testing {

// Finder; Mail (in front, its bar holding "Send" at 40 ... 120), Notes and Sketch
// running; Music and "App 1" ... "App 24" installed; all but Finder, Notes and Sketch
// pinned in the system Dock, which makes the row longer than the bar; and more running
// applications (entries of "apps", each after a comma).
inline std::string HostWorld(const std::string& moreApps = "") {
  std::string installed = R"({"name": "Music", "bundlePath": "/Applications/Music.app"})";
  std::string pinned = R"("Mail", "Music")";
  for (int i = 1; i <= 24; ++i) {
    const std::string name = "App " + std::to_string(i);
    installed +=
        R"(, {"name": ")" + name + R"(", "bundlePath": "/Applications/)" + name + R"(.app"})";
    pinned += R"(, ")" + name + R"(")";
  }
  return R"({
    "apps": [
      {"name": "Finder", "bundleID": "com.apple.finder", "bundlePath": "/System/Library/CoreServices/Finder.app"},
      {"name": "Notes", "bundlePath": "/Applications/Notes.app"},
      {"name": "Sketch", "bundlePath": "/Applications/Sketch.app"},
      {"name": "Mail", "bundlePath": "/Applications/Mail.app", "frontmost": true,
       "bar": {"children": [{"name": "send", "title": "Send", "frame": [40, 80]}]}})" +
         moreApps + R"(
    ],
    "installedApps": [)" +
         installed + R"(],
    "dock": {"pinned": [)" +
         pinned + R"(]},
    "defaults": {"DockEnabled": true}
  })";
}

struct HostOptions {
  // Laid over HostWorld(moreApps).
  std::string changes = "{}";
  std::string moreApps = "";
  std::vector<std::string> arguments = {};
  // Past the first role tick (1 s), whose arrangement brings an always-shown Dock up in a
  // run without arguments.
  double settle = 1.2;
  std::filesystem::path home = {};
};

class HostRig : public testing_support::Rig {
 public:
  explicit HostRig(HostOptions options = {})
      : Rig(testing_support::RigOptions{
            .world = testing_support::WorldWith(HostWorld(options.moreApps), options.changes),
            .launch = false,
            .home = options.home}) {
    launch(options.arguments, 0);
    onMain([this, &options] {
      auto h = delegate()->dock;
      // The host's changes are counted on their way to the delegate.
      auto passOn = h->onChange;
      h->onChange = [this, passOn] {
        ++changes;
        if (passOn) passOn();
      };
    });
    runFor(options.settle);
  }

  DockHost& host() { return *delegate()->dock; }
  DockController& controller() { return *host().dock; }
  DockRow& row() { return controller().row(); }
  // How often the host told the delegate of a change since the rig started.
  int changes = 0;

  // Sets the program's defaults (an object of keys and values; null removes a key) as
  // another process would: the program hears of the change.
  void setDefaults(const std::string& changes, double then = 0.01) {
    step(R"({"defaults": )" + changes + "}", then);
  }
  // The bar x of the middle of an icon's tile, where the row shows it now.
  double tileX(const std::string& name) {
    DockRow& r = row();
    const double hostToBar = -host().hostXForBarX(0);
    for (std::size_t i = 0; i < r.icons().size(); ++i)
      if (r.icons()[i].name == name)
        return r.arrangement().frames[i].midX() - r.offset() + r.frame().minX() + hostToBar;
    ADD_FAILURE() << "no icon " << name;
    return -1;
  }
  // The Dock's bar is the front-most presented bar on the machine.
  bool dockOnBar() {
    const auto& stack = world().bar.modalStack();
    return !stack.empty() && stack.back().bar == controller().touchBar;
  }
  // How often the transcript has a line.
  int times(const std::string& piece) {
    return static_cast<int>(transcript().matching(piece).size());
  }
};

}  // namespace dock_testing
