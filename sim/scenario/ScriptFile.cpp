#include "scenario/ScriptFile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <set>

#include "Machine.h"
#include "platform/Events.h"
#include "world/PlistJson.h"

namespace sim::scenario {

namespace {

// Each action, and the keys a step with it may have besides "at".
const std::vector<std::pair<std::string, std::vector<std::string>>>& Actions() {
  static const std::vector<std::pair<std::string, std::vector<std::string>>> actions = {
      {"move", {"steps", "over"}},
      {"moveTo", {"steps", "over"}},
      {"push", {"steps", "over"}},
      {"press", {}},
      {"release", {}},
      {"click", {"hold"}},
      {"wheel", {"precise", "phase", "momentumPhase", "steps", "over"}},
      {"scroll", {"steps", "over"}},
      {"key", {"modifiers"}},
      {"modifiers", {}},
      {"finger", {"x", "id"}},
      {"tap", {"id", "hold"}},
      {"stroke", {"id", "steps", "over"}},
      {"launch", {"activate"}},
      {"quit", {}},
      {"activate", {}},
      {"hide", {}},
      {"unhide", {}},
      {"present", {}},
      {"dismiss", {}},
      {"notify", {"object", "from"}},
      {"cooperate", {"holdOver", "answerAfter"}},
      {"bar", {}},
      {"mode", {}},
      {"preference", {"key", "value"}},
      {"trust", {}},
      {"menu", {}},
      {"menuChoice", {}},
      {"alertAnswer", {}},
      {"picture", {}},
      {"note", {}},
  };
  return actions;
}

const std::vector<std::string>& ExtrasOf(const std::string& action) {
  for (const auto& [name, extras] : Actions())
    if (name == action) return extras;
  static const std::vector<std::string> none;
  return none;
}

std::string Fmt(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

int ButtonOf(const Node& n) {
  return n.oneOf({"left", "right"}) == "left" ? 0 : 1;
}

std::uint64_t PhaseOf(const Node& n) {
  std::string s =
      n.oneOf({"none", "began", "stationary", "changed", "ended", "cancelled", "mayBegin"});
  if (s == "began") return NSEventPhaseBegan;
  if (s == "stationary") return NSEventPhaseStationary;
  if (s == "changed") return NSEventPhaseChanged;
  if (s == "ended") return NSEventPhaseEnded;
  if (s == "cancelled") return NSEventPhaseCancelled;
  if (s == "mayBegin") return NSEventPhaseMayBegin;
  return NSEventPhaseNone;
}

std::uint64_t ModifiersOf(const Node& n) {
  std::uint64_t flags = 0;
  for (std::size_t i = 0; i < n.size(); ++i) {
    std::string name = n[i].string();
    auto flag = ModifierFlag(name);
    if (!flag)
      n[i].fail("unknown modifier \"" + name +
                "\"; expected fn, shift, control, option, command or capsLock");
    flags |= *flag;
  }
  return flags;
}

std::uint64_t FingerOf(const Node& step) {
  if (!step.has("id")) return 1;
  std::int64_t id = step["id"].integer();
  if (id < 1) step["id"].fail("real fingers are numbered from 1");
  return static_cast<std::uint64_t>(id);
}

// Reads the script's steps into events.
class Reader {
 public:
  Reader(const std::string& file, const WorldSpec& world) : world_(world) { script_.file = file; }

  Script read(const Node& root) {
    root.expectObject({"description", "until", "steps"});
    if (root.has("description")) root["description"].string();
    if (root.has("until")) script_.until = root["until"].positive();
    if (root.has("steps")) {
      Node steps = root["steps"];
      for (std::size_t i = 0; i < steps.size(); ++i)
        step(steps[i]);
    }
    if (script_.until && *script_.until < script_.lastEvent)
      root["until"].fail("the script stops at " + Fmt(*script_.until) +
                         " s, before its last event at " + Fmt(script_.lastEvent) + " s");
    return std::move(script_);
  }

 private:
  void add(double at, std::function<void(ScriptRun&)> run) {
    script_.events.push_back(ScriptEvent{at, std::move(run)});
    script_.lastEvent = std::max(script_.lastEvent, at);
  }

  // `count` events spread evenly from `at` over `over` seconds.
  void spread(double at, std::int64_t count, double over,
              const std::function<void(ScriptRun&, std::int64_t i)>& each) {
    for (std::int64_t i = 0; i < count; ++i) {
      double t =
          count > 1 ? at + over * static_cast<double>(i) / static_cast<double>(count - 1) : at;
      add(t, [each, i](ScriptRun& r) { each(r, i); });
    }
  }

  std::int64_t steps(const Node& step, std::int64_t fallback) {
    std::int64_t n = step.integer("steps", fallback);
    if (n < 1 || n > 100000) step["steps"].fail("between 1 and 100000 events");
    return n;
  }
  // How long a spread-out action lasts: given, or 1/60 s between events.
  double over(const Node& step, std::int64_t count) {
    return step.nonNegative("over", static_cast<double>(count - 1) / 60.0);
  }

  // An application a step refers to by name: from the world or launched earlier.
  std::string appName(const Node& n) {
    std::string name = n.nonEmptyString();
    if (!world_.appNamed(name) && !launched_.count(name))
      n.fail("no application named \"" + name +
             "\" in the world (apps, installedApps) or launched earlier by the script");
    return name;
  }
  const AppSpec* appSpec(const std::string& name) const {
    if (auto it = launched_.find(name); it != launched_.end()) return it->second.get();
    return world_.appNamed(name);
  }

  void step(const Node& step) {
    if (!step.isObject()) step.fail("expected an object (a step)");
    // The step's action: the one key that names an action and is not an option of
    // another action the step names ("key" of a "preference", "activate" of a "launch").
    std::vector<std::string> named;
    for (const auto& [name, extras] : Actions())
      if (step.has(name)) named.push_back(name);
    std::string action;
    for (const auto& candidate : named) {
      const auto& extras = ExtrasOf(candidate);
      bool coversOthers = true;
      for (const auto& other : named)
        if (other != candidate && std::find(extras.begin(), extras.end(), other) == extras.end())
          coversOthers = false;
      if (coversOthers) action = candidate;
    }
    if (action.empty() && named.size() > 1)
      step[named[1]].fail("a step does one thing: this one has both \"" + named[0] + "\" and \"" +
                          named[1] + "\"");
    if (action.empty()) {
      std::vector<std::string> keys = {"at"};
      for (const auto& [name, extras] : Actions())
        keys.push_back(name);
      step.expectObject(keys);  // a misspelt action is reported as such
      step.fail("a step needs an action (move, push, click, key, finger, launch, picture...)");
    }
    std::vector<std::string> allowed = {"at", action};
    const auto& extras = ExtrasOf(action);
    allowed.insert(allowed.end(), extras.begin(), extras.end());
    step.expectObject(allowed);

    double at = step["at"].nonNegative();
    if (at < previousAt_)
      step["at"].fail("steps are in time order: this one is at " + Fmt(at) + " s, after one at " +
                      Fmt(previousAt_) + " s");
    previousAt_ = at;
    Node v = step[action];

    if (action == "move") {
      auto d = v.numbers({2});
      auto n = steps(step, 1);
      double dx = d[0] / static_cast<double>(n), dy = d[1] / static_cast<double>(n);
      spread(at, n, over(step, n),
             [dx, dy](ScriptRun& r, std::int64_t) { r.world.movePointer(dx, dy); });
    } else if (action == "moveTo") {
      auto p = v.numbers({2});
      auto n = steps(step, 1);
      // The motion is measured when the step begins, from wherever the pointer is.
      auto motion = std::make_shared<CGPoint>();
      spread(at, n, over(step, n), [p, n, motion](ScriptRun& r, std::int64_t i) {
        if (i == 0) {
          CGPoint from = r.world.input.location;
          *motion = CGPoint{(p[0] - from.x) / static_cast<double>(n),
                            (from.y - p[1]) / static_cast<double>(n)};
        }
        r.world.movePointer(motion->x, motion->y);
      });
    } else if (action == "push") {
      double beyond = v.nonNegative();
      auto n = steps(step, 20);
      auto down = std::make_shared<double>(0);
      spread(at, n, over(step, n), [beyond, n, down](ScriptRun& r, std::int64_t i) {
        if (i == 0) {
          // Down to the bottom edge of the pointer's screen, then further.
          const Screen* s = r.world.screenAt(r.world.input.location);
          double toEdge = s ? r.world.input.location.y - s->frame.minY() : 0;
          *down = (toEdge + beyond) / static_cast<double>(n);
        }
        r.world.movePointer(0, *down);
      });
    } else if (action == "press" || action == "release") {
      int button = ButtonOf(v);
      bool down = action == "press";
      add(at, [button, down](ScriptRun& r) { r.world.mouseButton(button, down); });
    } else if (action == "click") {
      int button = ButtonOf(v);
      double hold = step.nonNegative("hold", 0.08);
      add(at, [button](ScriptRun& r) { r.world.mouseButton(button, true); });
      add(at + hold, [button](ScriptRun& r) { r.world.mouseButton(button, false); });
    } else if (action == "wheel") {
      auto d = v.numbers({2});
      bool precise = step.boolean("precise", true);
      std::uint64_t phase = step.has("phase") ? PhaseOf(step["phase"]) : NSEventPhaseNone;
      std::uint64_t momentum =
          step.has("momentumPhase") ? PhaseOf(step["momentumPhase"]) : NSEventPhaseNone;
      if (!precise && (std::floor(d[0]) != d[0] || std::floor(d[1]) != d[1]))
        v.fail("a notched wheel turns by whole lines");
      auto n = steps(step, 1);
      spread(at, n, over(step, n), [d, precise, phase, momentum](ScriptRun& r, std::int64_t) {
        r.world.wheel(d[0], d[1], precise, phase, momentum);
      });
    } else if (action == "scroll") {
      auto d = v.numbers({2});
      auto n = steps(step, 10);
      double dx = d[0] / static_cast<double>(n), dy = d[1] / static_cast<double>(n);
      // A trackpad gesture: n events with the distance (began, then changed), and one
      // more that ends it.
      spread(at, n + 1, step.nonNegative("over", static_cast<double>(n) / 60.0),
             [dx, dy, n](ScriptRun& r, std::int64_t i) {
               if (i == n)
                 r.world.wheel(0, 0, true, NSEventPhaseEnded, NSEventPhaseNone);
               else
                 r.world.wheel(dx, dy, true, i == 0 ? NSEventPhaseBegan : NSEventPhaseChanged,
                               NSEventPhaseNone);
             });
    } else if (action == "key") {
      std::uint16_t code = 0;
      if (v.isString()) {
        auto k = KeyCode(v.string());
        if (!k) v.fail("unknown key \"" + v.string() + "\"; give a key name or a key code");
        code = *k;
      } else {
        std::int64_t c = v.integer();
        if (c < 0 || c > 127) v.fail("key codes go from 0 to 127");
        code = static_cast<std::uint16_t>(c);
      }
      std::optional<std::uint64_t> mods;
      if (step.has("modifiers")) mods = ModifiersOf(step["modifiers"]);
      add(at, [code, mods](ScriptRun& r) {
        r.world.keyDown(code, mods ? *mods : r.world.input.modifiers);
      });
    } else if (action == "modifiers") {
      std::uint64_t flags = ModifiersOf(v);
      add(at, [flags](ScriptRun& r) { r.world.setModifiers(flags); });
    } else if (action == "finger") {
      std::string what = v.oneOf({"down", "move", "up"});
      std::uint64_t id = FingerOf(step);
      std::optional<double> x;
      if (step.has("x")) x = step["x"].number();
      if (!x && what != "up") step.fail("a finger going " + what + " needs an \"x\"");
      bool& isDown = fingerDown_[id];
      if (what == "down" && isDown) v.fail("finger " + std::to_string(id) + " is already down");
      if (what != "down" && !isDown) v.fail("finger " + std::to_string(id) + " is not down");
      isDown = what != "up";
      std::int64_t activity = what == "down" ? 1 : what == "up" ? 2 : 6;
      add(at, [id, activity, x](ScriptRun& r) {
        double where = x ? *x : r.fingers[id];
        r.fingers[id] = where;
        r.world.bar.touch(id, activity, where);
      });
    } else if (action == "tap") {
      double x = v.number();
      std::uint64_t id = FingerOf(step);
      if (fingerDown_[id]) v.fail("finger " + std::to_string(id) + " is already down");
      double hold = step.nonNegative("hold", 0.08);
      add(at, [id, x](ScriptRun& r) { r.world.bar.touch(id, 1, x); });
      add(at + hold, [id, x](ScriptRun& r) { r.world.bar.touch(id, 2, x); });
    } else if (action == "stroke") {
      auto xs = v.numbers({2});
      std::uint64_t id = FingerOf(step);
      if (fingerDown_[id]) v.fail("finger " + std::to_string(id) + " is already down");
      auto n = steps(step, 10);
      double span = over(step, n + 1);
      // Down at the first x, n moves to the second, up there.
      spread(at, n + 2, span, [id, xs, n](ScriptRun& r, std::int64_t i) {
        double x =
            xs[0] + (xs[1] - xs[0]) * static_cast<double>(std::min(i, n)) / static_cast<double>(n);
        r.world.bar.touch(id, i == 0 ? 1 : i == n + 1 ? 2 : 6, x);
      });
    } else if (action == "launch") {
      std::shared_ptr<const AppSpec> entry;
      if (v.isObject()) {
        for (const char* key : {"frontmost", "hidden"})
          if (v.has(key))
            v[key].fail(
                "a launched application comes forward unless the step's \"activate\" is false");
        AppSpec app = ParseApp(v, world_, true);
        if (app.app.name == "Mirelo" || app.app.name == "ControlStrip")
          v["name"].fail("\"" + app.app.name + "\" is the machine's own; choose another name");
        if (auto known = world_.appNamed(app.app.name))
          v["name"].fail("the world already has an application named \"" + app.app.name + "\" (" +
                         known->where + "); launch it by name");
        entry = std::make_shared<AppSpec>(std::move(app));
        launched_[entry->app.name] = entry;
      } else {
        std::string name = appName(v);
        entry = std::make_shared<AppSpec>(*appSpec(name));
      }
      bool activate = step.boolean("activate", true);
      add(at, [entry, activate](ScriptRun& r) {
        World& w = r.world;
        if (auto running = w.appByName(entry->app.name)) {
          // Launching a running application brings it forward.
          if (activate) w.activate(running);
          return;
        }
        CreateBundle(entry->app, w.home);
        auto app = w.launch(MakeApp(*entry, w.home), activate);
        if (entry->app.modalPresented) w.bar.presentAppBar(app);
      });
    } else if (action == "quit" || action == "activate" || action == "hide" || action == "unhide" ||
               action == "present" || action == "dismiss") {
      std::string name = appName(v);
      if ((action == "present" || action == "dismiss") && !appSpec(name)->app.modalBar)
        v.fail("\"" + name + "\" has no modalBar");
      add(at, [action, name](ScriptRun& r) {
        World& w = r.world;
        auto app = w.appByName(name);
        if (!app) {
          w.transcript.add("script: " + action + " " + name + ": it is not running");
          return;
        }
        if (action == "quit")
          w.quit(app);
        else if (action == "activate")
          w.activate(app);
        else if (action == "hide")
          w.hide(app);
        else if (action == "unhide")
          w.unhide(app);
        else if (action == "present")
          w.bar.presentAppBar(app);
        else
          w.bar.dismissAppBar(app);
      });
    } else if (action == "notify") {
      std::string name = v.nonEmptyString();
      std::string object = step.string("object", "");
      std::string from = step.string("from", "a script");
      add(at, [name, object, from](ScriptRun& r) { r.world.postDistributed(name, object, from); });
    } else if (action == "cooperate") {
      std::string app = v.nonEmptyString();
      std::vector<std::pair<double, double>> ranges;
      if (step.has("holdOver")) {
        Node list = step["holdOver"];
        for (std::size_t i = 0; i < list.size(); ++i) {
          auto r = list[i].numbers({2});
          if (r[1] < r[0]) list[i].fail("a range goes from its left end to its right end");
          ranges.emplace_back(r[0], r[1]);
        }
      }
      double after = step.nonNegative("answerAfter", 0.005);
      add(at, [app, ranges, after](ScriptRun& r) {
        World* w = &r.world;
        w->transcript.add(app + " answers Mirelo's pointer posts");
        w->programPostListeners.push_back(
            [w, app, ranges, after](const std::string& name, const std::string& object) {
              if (name != "local.mirelo.pointer" || object == "-1") return;
              double x = 0;
              if (std::sscanf(object.c_str(), "%lf", &x) != 1) return;
              bool over = false;
              for (const auto& [from, to] : ranges)
                over = over || (x >= from && x < to);
              std::string answer = over ? "1" : "0";
              w->kernel.atMain(w->kernel.now() + SecondsToNanos(after), [w, app, answer] {
                w->postDistributed("local.mirelo.hold", answer, app);
              });
            });
      });
    } else if (action == "bar") {
      std::string what = v.oneOf({"sleep", "wake", "restartControlStrip"});
      add(at, [what](ScriptRun& r) {
        if (what == "sleep")
          r.world.bar.sleep();
        else if (what == "wake")
          r.world.bar.wake();
        else
          r.world.bar.controlStripRestarted();
      });
    } else if (action == "mode") {
      auto mode = ParsePresentationMode(
          v.oneOf({"appWithControlStrip", "app", "fullControlStrip", "functionKeys"}));
      add(at, [mode](ScriptRun& r) {
        World& w = r.world;
        w.preferences["com.apple.touchbar.agent"]["PresentationModeGlobal"] =
            PlistValue(PresentationModeName(mode));
        w.bar.mode = mode;
        w.rebuildControlStrip();
        w.transcript.add(std::string("the bar's presentation mode is now ") +
                         PresentationModeName(mode));
      });
    } else if (action == "preference") {
      std::string appID = v.nonEmptyString();
      std::string key = step["key"].nonEmptyString();
      std::optional<PlistValue> value;
      if (!step.has("value")) step.fail("missing key \"value\" (null removes the preference)");
      Node val = step["value"];
      if (!val.isNull()) value = ReadPlist(val);
      add(at, [appID, key, value](ScriptRun& r) {
        World& w = r.world;
        if (value) {
          PlistValue expanded = ExpandHome(*value, w.home.string());
          w.preferences[appID][key] = expanded;
          w.transcript.add("preference " + appID + " " + key + " = " + PlistText(expanded));
        } else {
          w.preferences[appID].erase(key);
          w.transcript.add("preference " + appID + " " + key + " removed");
        }
        if (appID == "com.apple.touchbar.agent" && key == "PresentationModeGlobal") {
          auto mode = w.CFPreferencesValue(appID, key);
          w.bar.mode = ParsePresentationMode(mode && mode->string() ? *mode->string() : "");
          w.rebuildControlStrip();
        }
      });
    } else if (action == "trust") {
      bool trusted = v.boolean();
      add(at, [trusted](ScriptRun& r) {
        r.world.trusted = trusted;
        r.world.transcript.add(trusted ? "Mirelo is trusted for accessibility"
                                       : "Mirelo is no longer trusted for accessibility");
      });
    } else if (action == "menu" || action == "menuChoice") {
      auto path = v.strings();
      if (path.empty()) v.fail("give the titles of the items, through submenus");
      if (action == "menu") {
        add(at, [path](ScriptRun& r) { r.world.chooseStatusMenuItem(path); });
      } else {
        add(at, [path](ScriptRun& r) { r.world.program.menuChoices.push_back(path); });
      }
    } else if (action == "alertAnswer") {
      std::string answer = v.nonEmptyString();
      add(at, [answer](ScriptRun& r) { r.world.program.alertAnswers.push_back(answer); });
    } else if (action == "picture") {
      std::string label = v.string();
      script_.pictures = true;
      add(at, [label](ScriptRun& r) { r.world.takeFilmFrame(label); });
    } else if (action == "note") {
      std::string text = v.string();
      add(at, [text](ScriptRun& r) { r.world.transcript.add("note: " + text); });
    }
  }

  const WorldSpec& world_;
  Script script_;
  double previousAt_ = 0;
  std::map<std::uint64_t, bool> fingerDown_;
  std::map<std::string, std::shared_ptr<const AppSpec>> launched_;
};

}  // namespace

std::optional<std::uint64_t> ModifierFlag(const std::string& name) {
  static const std::map<std::string, std::uint64_t> flags = {
      {"fn", NSEventModifierFlagFunction},  {"function", NSEventModifierFlagFunction},
      {"shift", NSEventModifierFlagShift},  {"control", NSEventModifierFlagControl},
      {"ctrl", NSEventModifierFlagControl}, {"option", NSEventModifierFlagOption},
      {"alt", NSEventModifierFlagOption},   {"command", NSEventModifierFlagCommand},
      {"cmd", NSEventModifierFlagCommand},  {"capsLock", NSEventModifierFlagCapsLock},
  };
  auto it = flags.find(name);
  if (it == flags.end()) return std::nullopt;
  return it->second;
}

std::optional<std::uint16_t> KeyCode(const std::string& name) {
  // The platform's virtual key codes of a US keyboard.
  static const std::map<std::string, std::uint16_t> codes = {
      {"a", 0},      {"s", 1},    {"d", 2},       {"f", 3},       {"h", 4},      {"g", 5},
      {"z", 6},      {"x", 7},    {"c", 8},       {"v", 9},       {"b", 11},     {"q", 12},
      {"w", 13},     {"e", 14},   {"r", 15},      {"y", 16},      {"t", 17},     {"1", 18},
      {"2", 19},     {"3", 20},   {"4", 21},      {"6", 22},      {"5", 23},     {"=", 24},
      {"9", 25},     {"7", 26},   {"-", 27},      {"8", 28},      {"0", 29},     {"]", 30},
      {"o", 31},     {"u", 32},   {"[", 33},      {"i", 34},      {"p", 35},     {"return", 36},
      {"l", 37},     {"j", 38},   {"'", 39},      {"k", 40},      {";", 41},     {"\\", 42},
      {",", 43},     {"/", 44},   {"n", 45},      {"m", 46},      {".", 47},     {"tab", 48},
      {"space", 49}, {"`", 50},   {"delete", 51}, {"escape", 53}, {"f5", 96},    {"f6", 97},
      {"f7", 98},    {"f3", 99},  {"f8", 100},    {"f9", 101},    {"f11", 103},  {"f10", 109},
      {"f12", 111},  {"f4", 118}, {"f2", 120},    {"f1", 122},    {"left", 123}, {"right", 124},
      {"down", 125}, {"up", 126},
  };
  auto it = codes.find(name);
  if (it == codes.end()) return std::nullopt;
  return it->second;
}

Script ParseScript(const nlohmann::json& document, const std::string& file,
                   const WorldSpec& world) {
  return Reader(file, world).read(Node(document, file));
}

Script LoadScript(const std::filesystem::path& path, const WorldSpec& world) {
  return ParseScript(ReadJsonFile(path), path.string(), world);
}

void ScheduleScript(const Script& script, ScriptRun& run) {
  for (const auto& e : script.events) {
    auto block = e.run;
    ScriptRun* r = &run;
    run.machine.at(e.at, [block, r] { block(*r); });
  }
}

}  // namespace sim::scenario
