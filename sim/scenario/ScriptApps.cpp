// Script actions of other applications: launching, quitting, coming forward and
// hiding, presenting their bars over the whole bar, posting notifications and
// answering the program's.
#include "Machine.h"
#include "scenario/ScriptActions.h"

namespace sim::scenario {

namespace {

struct Launch : Timed {
  std::shared_ptr<const AppSpec> app;
  bool activate = true;
};

struct Named : Timed {
  std::string app;
};

struct Notification : Timed {
  std::string name, object, from;
};

struct Cooperation : Timed {
  std::string app;
  std::vector<std::pair<double, double>> ranges;
  double answerAfter = 0;
};

// An action on a running application, by name; a line in the transcript when it is
// not running at that moment.
ScriptAction OnApp(const std::string& action, void (*act)(World&, const SimAppPtr&),
                   bool needsModalBar = false) {
  return MakeAction(
      action, {},
      [needsModalBar](StepReader& r) {
        Named n;
        n.app = r.appName(r.value());
        if (needsModalBar && !r.appSpec(n.app)->app.modalBar)
          r.value().fail("\"" + n.app + "\" has no modalBar");
        return n;
      },
      [action, act](ScriptRun& run, const Named& n, std::size_t) {
        World& w = run.world;
        auto app = w.appByName(n.app);
        if (!app) {
          w.transcript.add("script: " + action + " " + n.app + ": it is not running");
          return;
        }
        act(w, app);
      });
}

}  // namespace

std::vector<ScriptAction> AppActions() {
  return {
      MakeAction(
          "launch", {"activate"},
          [](StepReader& r) {
            const Node& v = r.value();
            const WorldSpec& world = r.state().world;
            Launch l;
            if (v.isObject()) {
              for (const char* key : {"frontmost", "hidden"})
                if (v.has(key))
                  v[key].fail(
                      "a launched application comes forward unless the step's \"activate\" is "
                      "false");
              AppSpec app = ParseApp(v, world, true);
              if (app.app.name == "Mirelo" || app.app.name == "ControlStrip")
                v["name"].fail("\"" + app.app.name +
                               "\" is the machine's own; choose another name");
              if (auto known = world.appNamed(app.app.name))
                v["name"].fail("the world already has an application named \"" + app.app.name +
                               "\" (" + known->where + "); launch it by name");
              l.app = std::make_shared<AppSpec>(std::move(app));
              r.state().launched[l.app->app.name] = l.app;
            } else {
              l.app = std::make_shared<AppSpec>(*r.appSpec(r.appName(v)));
            }
            l.activate = r.step().boolean("activate", true);
            return l;
          },
          [](ScriptRun& run, const Launch& l, std::size_t) {
            World& w = run.world;
            if (auto running = w.appByName(l.app->app.name)) {
              // Launching a running application brings it forward.
              if (l.activate) w.activate(running);
              return;
            }
            CreateBundle(l.app->app, w.home);
            auto app = w.launch(MakeApp(*l.app, w.home), l.activate);
            if (l.app->app.modalPresented) w.bar.presentAppBar(app);
          }),
      OnApp("quit", [](World& w, const SimAppPtr& app) { w.quit(app); }),
      OnApp("activate", [](World& w, const SimAppPtr& app) { w.activate(app); }),
      OnApp("hide", [](World& w, const SimAppPtr& app) { w.hide(app); }),
      OnApp("unhide", [](World& w, const SimAppPtr& app) { w.unhide(app); }),
      OnApp(
          "present", [](World& w, const SimAppPtr& app) { w.bar.presentAppBar(app); }, true),
      OnApp(
          "dismiss", [](World& w, const SimAppPtr& app) { w.bar.dismissAppBar(app); }, true),
      MakeAction(
          "notify", {"object", "from"},
          [](StepReader& r) {
            Notification n;
            n.name = r.value().nonEmptyString();
            n.object = r.step().string("object", "");
            n.from = r.step().string("from", "a script");
            return n;
          },
          [](ScriptRun& run, const Notification& n, std::size_t) {
            run.world.postDistributed(n.name, n.object, n.from);
          }),
      MakeAction(
          "cooperate", {"holdOver", "answerAfter"},
          [](StepReader& r) {
            Cooperation c;
            c.app = r.value().nonEmptyString();
            if (r.step().has("holdOver")) {
              Node list = r.step()["holdOver"];
              for (std::size_t i = 0; i < list.size(); ++i) {
                auto range = list[i].numbers({2});
                if (range[1] < range[0])
                  list[i].fail("a range goes from its left end to its right end");
                c.ranges.emplace_back(range[0], range[1]);
              }
            }
            c.answerAfter = r.step().seconds("answerAfter", 0.005);
            return c;
          },
          [](ScriptRun& run, const Cooperation& c, std::size_t) {
            run.world.answerPointerPosts(c.app, c.ranges, c.answerAfter);
          }),
  };
}

}  // namespace sim::scenario
