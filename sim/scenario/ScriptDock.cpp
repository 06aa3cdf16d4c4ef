// Script actions of the system Dock: badges on its items, the user moving its running
// applications, the trash filling and being emptied.
#include "Machine.h"
#include "scenario/ScriptActions.h"

namespace sim::scenario {

namespace {

struct Badge : Timed {
  std::string app, text;
};

struct Order : Timed {
  std::vector<std::string> apps;
};

struct Trash : Timed {
  bool full = false;
};

// Each reader here calls this first, so a world without a Dock is reported ahead of any other
// mistake in the step, and the actions can count on the world having declared one.
void NeedsDock(StepReader& r) {
  if (!r.state().world.dock) r.value().fail("the world has no system Dock (give it \"dock\")");
}

}  // namespace

std::vector<ScriptAction> SystemDockActions() {
  return {
      MakeAction(
          "badge", {"text"},
          [](StepReader& r) {
            NeedsDock(r);
            Badge b;
            b.app = r.appName(r.value());
            // The key is required even to remove a badge, so leaving it out by mistake is not
            // taken for a removal; an empty string is let through for that purpose.
            if (!r.step().has("text"))
              r.step().fail("missing key \"text\" (\"\" removes the badge)");
            b.text = r.step()["text"].string();
            return b;
          },
          [](ScriptRun& run, const Badge& b, std::size_t) {
            World& w = run.world;
            auto app = w.appByName(b.app);
            if (!app) {
              w.transcript.add("script: badge " + b.app + ": it is not running");
              return;
            }
            // The Dock's item is found by bundle path, not by name, and the path comes from the
            // running application.
            w.dock.setBadge(app->bundlePath, b.text);
          }),
      MakeAction(
          "dockOrder", {},
          [](StepReader& r) {
            NeedsDock(r);
            Order o;
            Node list = r.value();
            for (std::size_t i = 0; i < list.size(); ++i)
              o.apps.push_back(r.appName(list[i]));
            return o;
          },
          [](ScriptRun& run, const Order& o, std::size_t) {
            World& w = run.world;
            std::vector<std::string> paths;
            // Applications not running at that moment are left out without a transcript line, and
            // the rest keep their order: for A, B, C with B not running, the Dock gets the paths
            // of A and C.
            for (const auto& name : o.apps)
              if (auto app = w.appByName(name)) paths.push_back(app->bundlePath);
            w.dock.moveRunning(paths);
          }),
      MakeAction(
          "trash", {},
          [](StepReader& r) {
            NeedsDock(r);
            Trash t;
            // oneOf limits the value to the two words, so anything other than "full" is "empty".
            t.full = r.value().oneOf({"full", "empty"}) == "full";
            return t;
          },
          [](ScriptRun& run, const Trash& t, std::size_t) { run.world.dock.setTrashFull(t.full); }),
  };
}

}  // namespace sim::scenario
