// Script actions of other applications: launching, quitting, coming forward and
// hiding, presenting their bars over the whole bar, posting notifications and
// answering the program's.
#include "Machine.h"
#include "scenario/ScriptActions.h"

namespace sim::scenario {

namespace {

// The spec is held by shared pointer, so an application described in the step is one object for
// both this event and ScriptState::launched, where later steps look it up.
struct Launch : Timed {
  std::shared_ptr<const AppSpec> app;
  bool activate = true;
};

struct Named : Timed {
  std::string app;
};

struct Move : Timed {
  std::string app, element;
  CGRect frame;
};

// An application's bundle, by the application's name.
struct Bundle : Timed {
  std::string app;
  std::string path;  // as the file has it
};

struct WindowFrame : Timed {
  std::string app;
  long index = -1;  // -1: the focused window
  CGRect frame;
};

struct Notification : Timed {
  std::string name, object, from;
};

// Each range is a left end and a right end, the left never past the right, as the reader checks.
// The list stays empty when the step has no "holdOver".
struct Cooperation : Timed {
  std::string app;
  std::vector<std::pair<double, double>> ranges;
  double answerAfter = 0;
  bool yields = false;
};

// An action on a running application, by name; a line in the transcript when it is
// not running at that moment.
ScriptAction OnApp(const std::string& action, void (*act)(World&, const SimAppPtr&),
                   bool needsModalBar = false) {
  // The name is checked twice, at different times. The reader refuses a name that nothing declares
  // before anything runs; the action looks the application up again at the step's time, because a
  // known name may have quit by then or not have been launched.
  return MakeAction(
      action, {},
      [needsModalBar](StepReader& r) {
        Named n;
        n.app = r.appName(r.value());
        // appName has already refused unknown names, so appSpec finds an entry here. Only
        // "present" and "dismiss" ask for this check.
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

// An action on an application's bundle, running or not.
ScriptAction OnBundle(const std::string& action, void (World::*act)(const std::string&)) {
  return MakeAction(
      action, {},
      [](StepReader& r) {
        Bundle b;
        b.app = r.appName(r.value());
        b.path = r.appSpec(b.app)->app.bundlePath;
        return b;
      },
      [act](ScriptRun& run, const Bundle& b, std::size_t) {
        World& w = run.world;
        // The path of the running application wins; when it is not running, the path from the file
        // is resolved against the home of the world being run.
        auto running = w.appByName(b.app);
        (w.*act)(running ? running->bundlePath : InHome(b.path, w.home));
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
            // An object describes a new application; any other value is read as the name of one
            // the world has or an earlier step launched.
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
              // Without this refusal one name would stand for two specs, and appSpec, which looks
              // among the launched ones first, would hide the world's from later steps.
              if (auto known = world.appNamed(app.app.name))
                v["name"].fail("the world already has an application named \"" + app.app.name +
                               "\" (" + known->where + "); launch it by name");
              l.app = std::make_shared<AppSpec>(std::move(app));
              // Recorded while reading, not while running: steps are read in time order, so a
              // later "quit" or "window" with this name passes appName. A second description under
              // the same name replaces the entry for the steps after it.
              r.state().launched[l.app->app.name] = l.app;
            } else {
              // A copy, so the event owns its spec and does not need the WorldSpec to exist when
              // it runs.
              l.app = std::make_shared<AppSpec>(*r.appSpec(r.appName(v)));
            }
            l.activate = r.step().boolean("activate", true);
            return l;
          },
          [](ScriptRun& run, const Launch& l, std::size_t) {
            World& w = run.world;
            // Decided at the step's time. With "activate" false and the application already
            // running, the step changes nothing.
            if (auto running = w.appByName(l.app->app.name)) {
              // Launching a running application brings it forward.
              if (l.activate) w.activate(running);
              return;
            }
            // The application is made anew from the spec at each launch, so one that has quit can
            // be launched again as first described. Its bundle is installed before it starts.
            auto made = MakeApp(*l.app, w.home);
            w.installBundle(*made);
            auto app = w.launch(made, l.activate);
            // Reached only by a fresh launch; the early return above skips it for an application
            // already running.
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
      OnBundle("touch", &World::touchBundle),
      OnBundle("deleteBundle", &World::deleteBundle),
      MakeAction(
          "window", {"frame", "index"},
          [](StepReader& r) {
            WindowFrame f;
            f.app = r.appName(r.value());
            const auto& windows = r.appSpec(f.app)->app.windows;
            if (r.step().has("index")) {
              Node index = r.step()["index"];
              f.index = static_cast<long>(index.integer());
              // The index is checked here against the windows in the spec, and again in the action
              // against the running application's list, which may differ by then.
              if (f.index < 0 || f.index >= static_cast<long>(windows.size()))
                index.fail("no window has this index");
            } else if (windows.empty()) {
              r.value().fail("\"" + f.app + "\" has no windows");
            }
            auto v = r.step()["frame"].numbers({4});
            if (!(v[2] > 0) || !(v[3] > 0))
              r.step()["frame"].fail("the width and height must be greater than 0");
            f.frame = CGRect(v[0], v[1], v[2], v[3]);
            return f;
          },
          [](ScriptRun& run, const WindowFrame& f, std::size_t) {
            World& w = run.world;
            auto app = w.appByName(f.app);
            // An explicit index wins; otherwise the focused window is picked at the step's time.
            // With f.index -1 and focusedWindow 2 the result is 2; with f.index -1 and no running
            // application it is -1, which the next test turns into a transcript line.
            long index = f.index >= 0 ? f.index : app ? app->focusedWindow : -1;
            if (!app || index < 0 || index >= static_cast<long>(app->windows.size())) {
              w.transcript.add("script: window " + f.app + ": no such window now");
              return;
            }
            w.setWindowFrame(app, *app->windows[static_cast<std::size_t>(index)], f.frame);
          }),
      MakeAction(
          "moveElement", {"element", "frame"},
          [](StepReader& r) {
            Move m;
            m.app = r.appName(r.value());
            m.element = r.step()["element"].nonEmptyString();
            auto f = r.step()["frame"].numbers({4});
            // A width or height of zero passes here, unlike in "window", where both must be above
            // zero.
            if (f[2] < 0 || f[3] < 0) r.step()["frame"].fail("a frame has no negative size");
            m.frame = CGRect(f[0], f[1], f[2], f[3]);
            return m;
          },
          [](ScriptRun& run, const Move& m, std::size_t) {
            World& w = run.world;
            auto app = w.appByName(m.app);
            // The element's name is not checked while the script is read, so a misspelt one shows
            // only as a transcript line when the step runs, and the script goes on.
            if (!app) {
              w.transcript.add("script: moveElement " + m.app + ": it is not running");
            } else if (!w.moveElement(app, m.element, m.frame)) {
              w.transcript.add("script: moveElement " + m.app + ": it has no element “" +
                               m.element + "”");
            }
          }),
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
          "cooperate", {"holdOver", "answerAfter", "yieldsWhileOperating"},
          [](StepReader& r) {
            Cooperation c;
            // Any non-empty name is accepted: it is not looked up through appName, so it need not
            // be declared in the world or launched by the script.
            c.app = r.value().nonEmptyString();
            if (r.step().has("holdOver")) {
              Node list = r.step()["holdOver"];
              for (std::size_t i = 0; i < list.size(); ++i) {
                auto range = list[i].numbers({2});
                // Equal ends pass: [40, 40] is accepted, [50, 40] is refused.
                if (range[1] < range[0])
                  list[i].fail("a range goes from its left end to its right end");
                c.ranges.emplace_back(range[0], range[1]);
              }
            }
            c.answerAfter = r.step().seconds("answerAfter", 0.005);
            c.yields = r.step().boolean("yieldsWhileOperating", false);
            return c;
          },
          [](ScriptRun& run, const Cooperation& c, std::size_t) {
            run.world.answerPointerPosts(c.app, c.ranges, c.answerAfter);
            // Both calls share one delay, 0.005 s unless the step gives "answerAfter". When
            // "yieldsWhileOperating" is false this second call is not made at all.
            if (c.yields) run.world.yieldWhileOperating(c.app, c.answerAfter);
          }),
  };
}

}  // namespace sim::scenario
