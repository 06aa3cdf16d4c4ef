#include "soak/Session.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>

#include "world/World.h"

namespace sim::soak {

namespace {

using nlohmann::json;

// The program starts and settles before the first step.
constexpr double kFirstStep = 0.3;
// The script's own actions stop this long before the end, for the closing steps.
constexpr double kClosing = 3;
// Down at the edge, this much travel takes the pointer onto the bar; more is harmless.
constexpr double kEntryPush = 45;
// Higher than this above the bottom of the screen, the pointer leaves the bar.
constexpr double kLeaveHeight = 12;

// Times to a tenth of a millisecond and positions to a hundredth of a point, so that
// the documents stay short and read well.
double Time(double seconds) {
  return std::round(seconds * 1e4) / 1e4;
}
double Points(double v) {
  return std::round(v * 100) / 100;
}

const std::vector<std::string> kAppNames = {"Player", "Editor", "Notes",   "Mail",
                                            "Studio", "Clock",  "Browser", "Terminal"};
const std::vector<std::string> kAccessoryNames = {"Timer", "Weather", "Meter"};

// ---- bars

json Button(SessionWriter& w, const std::string& name) {
  json e{{"name", name}, {"title", name}};
  if (w.chance(0.8)) e["width"] = w.between(16, 160);
  if (w.chance(0.1)) e["animates"] = Time(w.uniform(0.05, 1.2));
  return e;
}

// A scrollable element: a scrubber or a list, of one to 100,000 items.
json Scrollable(SessionWriter& w, const std::string& name) {
  const auto items = static_cast<std::int64_t>(std::exp(w.uniform(0, std::log(100001.0))));
  json e{{"name", name},
         {"kind", w.pick({"scrubber", "list", "collection", "scrollArea"})},
         {"width", w.between(80, 600)},
         {"itemCount", std::clamp<std::int64_t>(items, 1, 100000)},
         {"itemWidth", w.between(16, 140)},
         {"itemGap", w.between(0, 10)}};
  if (w.chance(0.3)) e["itemStart"] = w.between(0, 12);
  if (w.chance(0.3)) e["visibleItemsOnly"] = true;
  if (w.chance(0.1)) e["ignoresStrokes"] = true;
  return e;
}

json Element(SessionWriter& w, const std::string& name, int depth) {
  const double r = w.uniform(0, 1);
  if (r < 0.45) return Button(w, name);
  if (r < 0.57 && depth < 3) {
    json group{{"name", name},
               {"kind", "group"},
               {"width", w.between(60, 400)},
               {"children", json::array()}};
    const auto n = w.between(1, 4);
    for (std::int64_t i = 0; i < n; ++i)
      group["children"].push_back(Element(w, name + "." + std::to_string(i + 1), depth + 1));
    if (w.chance(0.3)) group["spacing"] = w.between(0, 12);
    return group;
  }
  if (r < 0.72) return Scrollable(w, name);
  if (r < 0.82) {
    json s{{"name", name}, {"title", name}, {"kind", "slider"}, {"width", w.between(60, 320)}};
    if (w.chance(0.5)) s["value"] = Points(w.uniform(0, 1));
    return s;
  }
  if (r < 0.9) return json{{"name", name}, {"kind", "staticText"}, {"title", name}};
  if (r < 0.95) return json{{"name", name}, {"kind", "disclosureTriangle"}};
  return Button(w, name);
}

json Bar(SessionWriter& w, const std::string& prefix) {
  json bar{{"children", json::array()}};
  const auto n = w.between(1, 8);
  for (std::int64_t i = 0; i < n; ++i)
    bar["children"].push_back(Element(w, prefix + std::to_string(i + 1), 0));
  if (w.chance(0.3)) bar["spacing"] = w.between(0, 12);
  return bar;
}

// An item of an application's in the Control Strip's tray: usually a button that
// brings its bar up, now and then one that is no button.
json TrayItem(SessionWriter& w, const std::string& name) {
  const std::string title = name.substr(0, 2);
  const auto width = w.between(0, 1) == 0 ? 36 : w.between(24, 64);
  json item{{"title", title}, {"width", width}};
  if (w.chance(0.85))
    item["children"] =
        json::array({json{{"name", name + " button"}, {"title", title}, {"width", width}}});
  return item;
}

// ---- the machine

// The key Mirelo knows an application by: its bundle identifier, which the world file
// makes from its name.
std::string AppKeyOf(const std::string& name) {
  std::string id;
  for (char c : name)
    id += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return "com.example." + id;
}

json Screens(SessionWriter& w) {
  static const std::vector<std::array<double, 2>> kBuiltIn = {
      {1280, 800}, {1440, 900}, {1440, 900}, {1512, 982}, {1680, 1050}, {1728, 1117}};
  const auto& size = kBuiltIn[static_cast<std::size_t>(
      w.between(0, static_cast<std::int64_t>(kBuiltIn.size()) - 1))];
  json builtIn{{"frame", {0, 0, size[0], size[1]}}, {"builtin", true}};
  const double r = w.uniform(0, 1);
  if (r < 0.1)
    builtIn["sizeMM"] = {w.chance(0.5) ? 0 : -1, 0};  // a display that does not know
  else if (r < 0.25)
    builtIn["sizeMM"] = {Points(w.uniform(250, 340)), Points(w.uniform(160, 220))};
  json screens = json::array({builtIn});
  if (w.chance(0.25)) {
    // An external display beside it or above it.
    const double x = w.chance(0.5) ? size[0] : -1920;
    json external{{"frame", w.chance(0.2) ? json{0, size[1], 1920, 1080} : json{x, 0, 1920, 1080}},
                  {"builtin", false},
                  {"display", 2},
                  {"sizeMM", {527, 296}}};
    screens.push_back(external);
  }
  return screens;
}

// ---- Mirelo's Dock

// The share of sessions in which Mirelo's Dock is on, and the stream its choices come
// from (the seed, mixed with this).
constexpr double kDockSessions = 0.35;
constexpr std::uint64_t kDockStream = 0xD0C4'0000'0000'0000ULL;
// The standalone Dock app that Mirelo offers to quit.
constexpr const char* kStandaloneDock = "Perliva";

// A world with Mirelo's Dock on: its settings drawn at random, the system Dock pinning
// some of the applications and now and then more than the bar holds, applications that
// quit slowly or ask about their changes, the bar showing only F1 to F12 (the setup
// offer), tools that fail, and a standalone Dock app running or installed.
void DockWorld(SessionWriter& w, json& world) {
  json& defaults = world["defaults"];
  if (w.chance(0.5)) defaults["DockEnabled"] = true;  // else the registered default
  defaults["DockShowMode"] = w.pick({"operate", "operate", "always"});
  if (w.chance(0.3)) defaults["DockBreakSeconds"] = Points(w.uniform(1, 15));
  for (const char* key : {"DockYieldToFn", "DockYieldToCapture", "DockShowBreakButton",
                          "DockShowPinned", "DockHoldToQuit", "DockDoubleTapHides"})
    if (w.chance(0.15)) defaults[key] = false;
  if (w.chance(0.3)) defaults["DockShowFitButton"] = true;
  if (w.chance(0.2)) defaults["DockKeptPlace"] = w.pick({"left", "right"});
  if (w.chance(0.2)) defaults["DockOpenPlace"] = w.pick({"left", "middle", "right"});
  if (w.chance(0.2)) defaults["DockTrashPlace"] = w.pick({"left", "right", "hidden"});

  json pinned = json::array();
  for (const char* list : {"apps", "installedApps"}) {
    if (!world.contains(list)) continue;
    for (auto& app : world[list]) {
      if (app.contains("policy")) continue;
      if (w.chance(0.7)) pinned.push_back(app["name"]);
      if (w.chance(0.1)) app["quitsAfter"] = Time(w.uniform(0.1, 3));
      if (w.chance(0.1)) app["asksToSave"] = true;
    }
  }
  // Applications without bars, pinned, to make the row longer than the bar now and then.
  const auto extra = w.chance(0.4) ? w.between(1, 30) : 0;
  for (std::int64_t i = 1; i <= extra; ++i) {
    const std::string name = "Tile " + std::to_string(i);
    world["installedApps"].push_back(
        {{"name", name}, {"bundlePath", "/Applications/" + name + ".app"}});
    pinned.push_back(name);
  }
  json dock{{"pinned", pinned}};
  if (w.chance(0.3)) dock["trashFull"] = true;
  if (w.chance(0.1)) dock["position"] = w.pick({"left", "right"});
  if (w.chance(0.3)) {
    const auto& apps = world["apps"];
    const auto& app =
        apps[static_cast<std::size_t>(w.between(0, static_cast<std::int64_t>(apps.size()) - 1))];
    if (!app.contains("policy"))
      dock["badges"] = {{app["name"].get<std::string>(), w.pick({"1", "12", "!"})}};
  }
  if (w.chance(0.2))
    dock["menuAfterChecks"] = w.chance(0.3) ? json("never") : json(w.between(0, 3));
  world["dock"] = dock;

  if (world["bar"]["mode"] == "functionKeys")
    world["preferences"]["com.apple.touchbar.agent"]["PresentationModeGlobal"] = "functionKeys";
  if (w.chance(0.15)) world["failingTools"] = {w.pick({"/usr/bin/defaults", "/usr/bin/killall"})};
  const double standalone = w.uniform(0, 1);
  json app{{"name", kStandaloneDock},
           {"bundleID", "com.perliva.Perliva"},
           {"policy", "accessory"},
           {"bundlePath", std::string("/Applications/") + kStandaloneDock + ".app"}};
  if (standalone < 0.12)
    world["apps"].push_back(app);
  else if (standalone < 0.2)
    world["installedApps"].push_back(app);
}

json MakeWorld(SessionWriter& w) {
  json world{{"description", "a soak session"}};
  world["screens"] = Screens(w);
  const auto& frame = world["screens"][0]["frame"];
  world["pointer"] = {Points(w.uniform(0, frame[2].get<double>() - 1)),
                      Points(w.uniform(1, frame[3].get<double>() - 1))};

  json bar{{"size", {w.chance(0.7) ? 1085 : w.between(900, 1100), 30}}};
  const double appears = w.uniform(0, 1);
  if (appears < 0.1) bar["appearsAfter"] = Time(w.uniform(0.3, 8));
  const double mode = w.uniform(0, 1);
  bar["mode"] = mode < 0.7   ? "appWithControlStrip"
                : mode < 0.8 ? "app"
                : mode < 0.9 ? "fullControlStrip"
                             : "functionKeys";
  if (w.chance(0.4)) bar["controlStripWidth"] = w.between(150, 320);
  if (w.chance(0.3)) bar["closeBox"] = false;
  if (w.chance(0.05)) bar["asleep"] = true;
  world["bar"] = bar;

  json defaults = json::object();
  if (w.chance(0.25)) defaults["BarWidthMM"] = Points(w.uniform(200, 270));
  if (w.chance(0.25)) defaults["BarOffsetMM"] = Points(w.uniform(-15, 15));
  if (!defaults.empty()) world["defaults"] = defaults;

  json costs = json::object();
  const double reads = w.uniform(0, 1);
  if (reads > 0.9)
    costs["accessibilityRead"] = Time(w.uniform(0.02, 0.1));  // an application that answers slowly
  else if (reads > 0.7)
    costs["accessibilityRead"] = Time(w.uniform(0.002, 0.01));
  const double capture = w.uniform(0, 1);
  if (capture > 0.9)
    costs["capture"] = Time(w.uniform(0.5, 2));  // a slow capture tool
  else if (capture > 0.6)
    costs["capture"] = Time(w.uniform(0.05, 0.5));
  if (!costs.empty()) world["costs"] = costs;
  const double result = w.uniform(0, 1);
  if (result > 0.95)
    world["capture"] = "unreadable";
  else if (result > 0.85)
    world["capture"] = "fails";
  if (w.chance(0.08)) world["trusted"] = false;

  // Applications, installed in /Applications: a few regular ones, one of them in
  // front, and accessory ones whose bars cover the whole bar.
  std::vector<std::string> names = kAppNames;
  json apps = json::array();
  const auto regular = w.between(1, 4);
  for (std::int64_t i = 0; i < regular; ++i) {
    const auto k =
        static_cast<std::size_t>(w.between(0, static_cast<std::int64_t>(names.size()) - 1));
    json app{{"name", names[k]}, {"bundlePath", "/Applications/" + names[k] + ".app"}};
    if (w.chance(0.9)) app["bar"] = Bar(w, names[k].substr(0, 1));
    if (w.chance(0.1)) app["unresponsive"] = true;
    if (w.chance(0.1) && i + 1 < regular) app["hidden"] = true;
    apps.push_back(app);
    names.erase(names.begin() + static_cast<std::ptrdiff_t>(k));
  }
  const auto accessory = w.between(0, 2);
  for (std::int64_t i = 0; i < accessory; ++i) {
    const std::string& name = kAccessoryNames[static_cast<std::size_t>(i)];
    json app{{"name", name},
             {"bundlePath", "/Applications/" + name + ".app"},
             {"policy", "accessory"},
             {"modalBar", Bar(w, "M")}};
    if (w.chance(0.4)) app["modalPresented"] = true;
    if (w.chance(0.5)) app["trayItems"] = json::array({TrayItem(w, name)});
    if (w.chance(0.05)) app["unresponsive"] = true;
    if (w.chance(0.3)) {
      // It presents and dismisses its bar on timers of its own.
      const double present = Time(w.uniform(0.5, 20)), shown = Time(w.uniform(0.2, 8));
      app["presentAt"] = {present};
      app["dismissAt"] = {Time(present + shown)};
      if (w.chance(0.6)) app["repeatEvery"] = Time(shown + w.uniform(0.5, 12));
    }
    apps.push_back(app);
  }
  world["apps"] = apps;
  json installed = json::array();
  const auto more = w.between(0, 2);
  for (std::int64_t i = 0; i < more && !names.empty(); ++i) {
    json app{{"name", names.back()}, {"bundlePath", "/Applications/" + names.back() + ".app"}};
    if (w.chance(0.8)) app["bar"] = Bar(w, names.back().substr(0, 1));
    installed.push_back(app);
    names.pop_back();
  }
  if (!installed.empty()) world["installedApps"] = installed;

  // Roles for some of the applications' bars, as the roles menu would have left them.
  json roles = json::object();
  for (const auto& app : apps) {
    const bool accessory = app.contains("policy");
    if (!w.chance(accessory ? 0.6 : 0.15)) continue;
    roles[AppKeyOf(app["name"].get<std::string>())] =
        w.pick({"info", "operate", "info", "operate", "none"});
  }
  if (!roles.empty()) world["defaults"]["BarAppRoles"] = roles;
  // An input method with a candidate bar, and whether Mirelo keeps it in front.
  if (w.chance(0.5)) {
    json method{{"name", "拼音"}, {"candidates", {"你", "尼", "拟", "泥", "呢"}}};
    if (w.chance(0.3)) method["open"] = true;
    // The marker words are case-sensitive: "candidates" and "Options" mark no toggle.
    if (w.chance(0.5))
      method["toggleDescription"] = w.pick({"候选", "候選", "Candidates", "candidates", "Options"});
    world["inputMethod"] = method;
  }
  if (w.chance(0.7)) world["defaults"]["ShowCandidatesWhileTyping"] = w.chance(0.6);
  return world;
}

// ---- the actions

double ScreenXOnBar(SessionWriter& w) {
  return Points(w.screenX() + w.uniform(0, w.screenWidth() - 1));
}

void Enter(SessionWriter& w) {
  // Down to near the bottom of the built-in screen, then pushed against its edge.
  const double settle = w.chance(0.5) ? 0 : Time(w.uniform(0.01, 0.2));
  const auto steps = w.between(1, 6);
  w.step({{"moveTo", {ScreenXOnBar(w), Points(w.screenY() + w.uniform(0, 40))}},
          {"steps", steps},
          {"over", settle}});
  const auto pushes = w.between(1, 20);
  w.stepAfter(settle, {{"push", Points(w.uniform(kEntryPush, 150))},
                       {"steps", pushes},
                       {"over", Time(w.uniform(0, 0.4))}});
  if (!w.leftHeld) w.onBar = true;
}

void MoveAlong(SessionWriter& w) {
  if (!w.onBar) {
    w.step({{"moveTo",
             {Points(w.screenX() + w.uniform(0, w.screenWidth())), Points(w.uniform(0, 800))}},
            {"steps", w.between(1, 10)},
            {"over", Time(w.uniform(0, 0.5))}});
    return;
  }
  const double dx = Points(w.chance(0.3) ? w.uniform(-8, 8) : w.uniform(-500, 500));
  w.step({{"move", {dx, 0}}, {"steps", w.between(1, 20)}, {"over", Time(w.uniform(0, 0.6))}});
}

// Up and down a little near the bottom: within the leaving height or just beyond it.
void Wiggle(SessionWriter& w) {
  const double up = Points(w.uniform(0, kLeaveHeight + 4));
  w.step({{"move", {Points(w.uniform(-20, 20)), -up}},
          {"steps", w.between(1, 4)},
          {"over", Time(w.uniform(0, 0.1))}});
  w.stepAfter(0.15, {{"move", {0, up}}, {"steps", 1}});
}

void Leave(SessionWriter& w) {
  w.step({{"move", {Points(w.uniform(-100, 100)), -Points(w.uniform(kLeaveHeight + 1, 400))}},
          {"steps", w.between(1, 10)},
          {"over", Time(w.chance(0.4) ? 0 : w.uniform(0.01, 0.3))}});
  if (!w.leftHeld) w.onBar = false;
}

void Push(SessionWriter& w) {
  w.step({{"push", Points(w.uniform(0, 120))}, {"steps", w.between(1, 10)}});
  if (!w.leftHeld) w.onBar = true;
}

void Click(SessionWriter& w) {
  w.afterButtons();
  const double hold = w.holdTime();
  w.step({{"click", "left"}, {"hold", hold}});
  w.buttonsBusyFor(hold);
}

void DoubleClick(SessionWriter& w) {
  w.afterButtons();
  const double first = w.holdTime() / 2, between = Time(w.uniform(0.005, 0.25));
  const double second = w.holdTime() / 2;
  w.step({{"click", "left"}, {"hold", Time(first)}});
  w.stepAfter(Time(first) + between, {{"click", "left"}, {"hold", Time(second)}});
  w.buttonsBusyFor(Time(first) + between + Time(second));
}

void Drag(SessionWriter& w) {
  w.afterButtons();
  const double before = Time(w.uniform(0, 0.3));
  const double over = Time(w.uniform(0, 1.2));
  const double after = Time(w.uniform(0, 0.3));
  // Sometimes the hand wanders up while it holds the button.
  const double up = w.chance(0.2) ? -Points(w.uniform(0, 300)) : 0;
  w.step({{"press", "left"}});
  w.stepAfter(
      before,
      {{"move", {Points(w.uniform(-400, 400)), up}}, {"steps", w.between(1, 30)}, {"over", over}});
  w.stepAfter(before + over + after, {{"release", "left"}});
  w.buttonsBusyFor(before + over + after);
  if (up < -kLeaveHeight) w.onBar = false;
}

void RightClick(SessionWriter& w) {
  w.afterButtons();
  const double hold = w.holdTime();
  w.step({{"click", "right"}, {"hold", hold}});
  w.buttonsBusyFor(hold);
}

void Wheel(SessionWriter& w) {
  const double r = w.uniform(0, 1);
  if (r < 0.4) {
    // A trackpad gesture.
    const bool sideways = w.chance(0.5);
    const double d = Points(w.uniform(-400, 400));
    w.step({{"scroll", sideways ? json{d, 0} : json{0, d}},
            {"steps", w.between(1, 20)},
            {"over", Time(w.uniform(0.01, 0.5))}});
  } else if (r < 0.8) {
    // A notched wheel, sometimes one that accelerates.
    auto lines = w.between(-12, 12);
    if (lines == 0) lines = 1;
    json step{{"wheel", {0, lines}}, {"precise", false}};
    if (w.chance(0.2)) step["lines"] = {0, lines * w.between(1, 4)};
    if (w.chance(0.3)) {
      step["steps"] = w.between(2, 8);
      step["over"] = Time(w.uniform(0.02, 0.4));
    }
    w.step(step);
  } else {
    // The momentum of a flick, after the fingers left the trackpad.
    w.step({{"wheel", {0, Points(w.uniform(-60, 60))}},
            {"momentumPhase", "changed"},
            {"steps", w.between(1, 12)},
            {"over", Time(w.uniform(0.02, 0.5))}});
  }
}

void Key(SessionWriter& w) {
  w.step({{"key", w.pick({"a", "e", "h", "space", "return", "delete", "left", "escape"})}});
  w.barAsleep = false;
}

void Fn(SessionWriter& w) {
  if (w.fnHeld) {
    w.step({{"modifiers", json::array()}});
    w.fnHeld = false;
    return;
  }
  w.step({{"modifiers", {"fn"}}});
  w.fnHeld = true;
}

void LaunchApp(SessionWriter& w) {
  std::vector<std::string> candidates = w.installed;
  if (candidates.empty()) return;
  const std::string name = w.pick(candidates);
  json step{{"launch", name}};
  if (w.chance(0.2)) step["activate"] = false;
  w.step(step);
  w.installed.erase(std::find(w.installed.begin(), w.installed.end(), name));
  w.running.push_back(name);
}

void QuitApp(SessionWriter& w) {
  if (w.running.empty()) return;
  const std::string name = w.pick(w.running);
  w.step({{"quit", name}});
  w.running.erase(std::find(w.running.begin(), w.running.end(), name));
  w.installed.push_back(name);
}

void SwitchApp(SessionWriter& w) {
  if (w.running.empty()) return;
  w.step({{w.pick({"activate", "activate", "hide", "unhide"}), w.pick(w.running)}});
}

void ModalBar(SessionWriter& w) {
  if (w.withModalBar.empty()) return;
  w.step({{w.pick({"present", "dismiss"}), w.pick(w.withModalBar)}});
}

void BarSleep(SessionWriter& w) {
  if (w.barAsleep) {
    w.step({{"bar", "wake"}});
    w.barAsleep = false;
    return;
  }
  w.step({{"bar", "sleep"}});
  w.barAsleep = true;
}

void Trust(SessionWriter& w) {
  w.trusted = !w.trusted;
  w.step({{"trust", w.trusted}});
}

void CaptureTool(SessionWriter& w) {
  w.step({{"capture", w.pick({"picture", "picture", "fails", "unreadable"})}});
}

void Mode(SessionWriter& w) {
  w.step({{"mode", w.pick({"appWithControlStrip", "appWithControlStrip", "app", "fullControlStrip",
                           "functionKeys"})}});
}

void Settings(SessionWriter& w) {
  const std::string key = w.pick({"BarOffsetMM", "BarWidthMM"});
  json value = nullptr;
  if (w.chance(0.7))
    value = key == "BarOffsetMM" ? Points(w.uniform(-15, 15)) : Points(w.uniform(200, 270));
  w.step({{"defaults", {{key, value}}}});
}

void RestartControlStrip(SessionWriter& w) {
  w.step({{"bar", "restartControlStrip"}});
}

// "启用" off and on again: switching off leaves the bar at once, whatever the hand does.
void Enable(SessionWriter& w) {
  if (!w.mireloRunning) return;
  w.step({{"menu", {"启用"}}});
  w.enabled = !w.enabled;
  if (!w.enabled) w.onBar = false;
}

void QuitMirelo(SessionWriter& w) {
  if (!w.mireloRunning) return;
  w.step({{"menu", {"退出 Mirelo"}}});
  w.mireloRunning = false;
  w.onBar = false;
}

// A real finger on the bar, beside the pointer's touches.
void Finger(SessionWriter& w) {
  const double width = w.barWidth();
  if (w.chance(0.6)) {
    w.step({{"tap", Points(w.uniform(0, width))}, {"id", 1}, {"hold", Time(w.uniform(0.01, 0.3))}});
  } else {
    w.step({{"stroke", {Points(w.uniform(0, width)), Points(w.uniform(0, width))}},
            {"id", 1},
            {"steps", w.between(1, 12)},
            {"over", Time(w.uniform(0.01, 0.4))}});
  }
}

// Typing in the front application: letters (which an input method composes), keys that
// commit or cancel, and shortcuts with Command or Control, which are no typing.
void Type(SessionWriter& w) {
  const auto keys = w.between(1, 6);
  double at = 0;
  for (std::int64_t i = 0; i < keys; ++i) {
    json step{{"key", w.pick({"n", "i", "h", "a", "o", "n", "i", "space", "return", "escape"})}};
    const double r = w.uniform(0, 1);
    if (r > 0.9)
      step = {{"key", w.pick({"a", "c"})}, {"modifiers", {w.pick({"command", "control"})}}};
    else if (r > 0.75)
      step["modifiers"] = {"shift"};
    w.stepAfter(at, step);
    at += Time(w.uniform(0.03, 0.3));
  }
  w.barAsleep = false;
}

// "打字时显示输入法候选" in the status menu: "ShowCandidatesWhileTyping" on or off.
void CandidatesSetting(SessionWriter& w) {
  if (!w.mireloRunning) return;
  w.step({{"menu", {"打字时显示输入法候选"}}});
}

// A role chosen from the roles menu for an application it lists: the item's title
// carries the role the generator last gave it (an application Mirelo has not found yet
// is not listed, and the choice finds no item).
void Role(SessionWriter& w) {
  if (!w.mireloRunning || w.withBars.empty()) return;
  const std::string name = w.pick(w.withBars);
  const std::string role = w.roles.count(name) ? w.roles[name] : "";
  const char* suffix = role == "info" ? "：信息类" : role == "operate" ? "：操作类" : "";
  static const std::vector<std::string> kChoices = {"信息类：鼠标不在 bar 上时显示",
                                                    "操作类：鼠标移到 bar 上才显示", "不区分"};
  const auto k = static_cast<std::size_t>(w.between(0, 2));
  w.step({{"menu", {"Touch Bar 上的程序", name + suffix, kChoices[k]}}});
  w.roles[name] = k == 0 ? "info" : k == 1 ? "operate" : "";
}

// An application that answers the pointer's positions on its bar (holding the bar over
// some ranges), sometimes late, and may take its bar down while the bar is operated.
void Cooperate(SessionWriter& w) {
  std::vector<std::string> candidates;
  for (const auto& name : w.withBars)
    if (std::find(w.cooperating.begin(), w.cooperating.end(), name) == w.cooperating.end())
      candidates.push_back(name);
  if (candidates.empty()) return;
  const double width = w.barWidth();
  json ranges = json::array();
  for (auto n = w.between(0, 2); n > 0; --n) {
    const double x = Points(w.uniform(0, width - 20));
    ranges.push_back({x, Points(x + w.uniform(10, 300))});
  }
  const std::string name = w.pick(candidates);
  w.cooperating.push_back(name);  // an application answers once
  json step{{"cooperate", name}, {"holdOver", ranges}};
  step["answerAfter"] = Time(w.chance(0.8) ? w.uniform(0.001, 0.05) : w.uniform(0.05, 0.2));
  if (w.chance(0.5)) step["yieldsWhileOperating"] = true;
  w.step(step);
}

// An application asks, or stops asking, to keep its bar, unprompted.
void Hold(SessionWriter& w) {
  if (w.withBars.empty()) return;
  w.step({{"notify", "local.mirelo.hold"},
          {"object", w.pick({"1", "0"})},
          {"from", w.pick(w.withBars)}});
}

// How long a long pause lasts: longer than the bar's idle limit.
void Pause(SessionWriter& w) {
  const double pause = Time(w.uniform(7.5, 9.5));
  if (w.now() + pause < w.end() - kClosing) w.wait(pause);
}

// ---- the actions on Mirelo's Dock

// A choice from the Dock's menu under the status menu: its switches, its places, the
// settings item, and the setup item (which is there only while the bar shows F1 to F12;
// otherwise the choice finds no item).
void DockMenu(SessionWriter& w) {
  if (!w.mireloRunning) return;
  static const std::vector<std::vector<std::string>> kChoices = {
      {"在 Touch Bar 上显示 Dock"},
      {"一直显示（不等鼠标过来）"},
      {"只显示打开着的 App"},
      {"固定的 App", "放在左边"},
      {"固定的 App", "放在右边"},
      {"临时打开的 App", "放在中间"},
      {"临时打开的 App", "放在右边"},
      {"废纸篓", "放在最左边"},
      {"废纸篓", "不显示"},
      {"Dock 设置…"},
      {"⚠︎ Touch Bar 现在只显示 F1–F12，Dock 出不来 — 点这里修复…"},
  };
  json path = {"Touch Bar 上的 Dock"};
  for (const auto& title : kChoices[static_cast<std::size_t>(
           w.between(0, static_cast<std::int64_t>(kChoices.size()) - 1))])
    path.push_back(title);
  w.step({{"menu", path}});
}

// The answer the user will give the next alert: to either offer, yes or no (an answer
// that is not one of the alert's buttons leaves it to its first).
void AlertAnswer(SessionWriter& w) {
  w.step({{"alertAnswer", w.pick({"改成展开的控制条", "先不改", "退出 Perliva", "先不用"})}});
}

// A Dock setting changed by another process, as the settings window would write it.
void DockSetting(SessionWriter& w) {
  const std::string key =
      w.pick({"DockShowMode", "DockBreakSeconds", "DockYieldToFn", "DockYieldToCapture",
              "DockShowBreakButton", "DockShowFitButton", "DockEnabled", "DockIconGap"});
  json value;
  if (key == "DockShowMode")
    value = w.pick({"operate", "always", "sometimes"});
  else if (key == "DockBreakSeconds")
    value = Points(w.uniform(0, 20));
  else if (key == "DockIconGap")
    value = Points(w.uniform(0, 12));
  else
    value = w.chance(0.6);
  if (w.chance(0.1)) value = nullptr;
  w.step({{"defaults", {{key, value}}}});
}

// On the bar, the pointer goes to its right end, where the Dock's coffee cup is, and
// clicks: a break (or, with the Dock not in front, whatever lies there).
void DockBreak(SessionWriter& w) {
  if (!w.onBar) return;
  w.step({{"move", {Points(w.uniform(1500, 3000)), 0}},
          {"steps", w.between(1, 8)},
          {"over", Time(w.uniform(0, 0.3))}});
  w.wait(Time(w.uniform(0.05, 0.4)));
  Click(w);
}

// A finger on the Control Strip, mostly on the Dock's tray item (the strip's first
// item, as the machine started): with the Dock not wanted it starts a minute of finger
// operation.
void DockTray(SessionWriter& w) {
  const json& bar = w.world()["bar"];
  const double width = w.barWidth();
  const double strip = bar.contains("controlStripWidth") ? bar["controlStripWidth"].get<double>()
                                                         : BarSettings{}.controlStripWidth;
  const double start = bar["mode"] == "fullControlStrip" ? 0 : width - strip;
  const double x = w.chance(0.7) ? start + w.uniform(2, 34) : width - w.uniform(1, strip);
  w.step({{"tap", Points(x)}, {"id", 1}, {"hold", Time(w.uniform(0.01, 0.2))}});
}

}  // namespace

// ---- the writer

SessionWriter::SessionWriter(std::uint64_t seed, nlohmann::json world, double seconds)
    : random_(seed), world_(std::move(world)), t_(kFirstStep), end_(seconds) {}

double SessionWriter::uniform(double lo, double hi) {
  return lo + (hi - lo) * random_.unit();
}

std::int64_t SessionWriter::between(std::int64_t lo, std::int64_t hi) {
  if (hi <= lo) return lo;
  return lo + static_cast<std::int64_t>(random_.below(static_cast<std::uint64_t>(hi - lo + 1)));
}

bool SessionWriter::chance(double p) {
  return random_.unit() < p;
}

const std::string& SessionWriter::pick(const std::vector<std::string>& texts) {
  return texts[static_cast<std::size_t>(between(0, static_cast<std::int64_t>(texts.size()) - 1))];
}

double SessionWriter::holdTime() {
  const double r = uniform(0, 1);
  if (r < 0.3) return Time(uniform(0.001, 0.05));
  if (r < 0.7) return Time(uniform(0.05, 0.2));
  return Time(uniform(0.2, 1.5));
}

void SessionWriter::step(nlohmann::json s) {
  stepAfter(0, std::move(s));
}

void SessionWriter::stepAfter(double after, nlohmann::json s) {
  s["at"] = Time(t_ + after);
  steps_.push_back(std::move(s));
}

void SessionWriter::afterButtons() {
  t_ = std::max(t_, buttonsFree_);
}

void SessionWriter::buttonsBusyFor(double seconds) {
  // A step's last event may come a tenth of a millisecond later than its times add up.
  buttonsFree_ = Time(t_ + seconds) + 0.0002;
}

double SessionWriter::gap() {
  const double r = uniform(0, 1);
  if (r < 0.35) return Time(uniform(0, 0.08));
  if (r < 0.8) return Time(uniform(0.08, 1));
  if (r < 0.98) return Time(uniform(1, 4));
  return 0;  // a long pause is an action of its own
}

// ---- the table

const std::vector<ActionKind>& ActionKinds() {
  static const std::vector<ActionKind> kinds = {
      {"enter", 0.5, 6, Enter},
      {"move", 6, 2, MoveAlong},
      {"wiggle", 1.5, 0, Wiggle},
      {"leave", 2, 0.3, Leave},
      {"push", 1, 1, Push},
      {"click", 6, 1.5, Click},
      {"double click", 2, 0.5, DoubleClick},
      {"drag", 2.5, 0.3, Drag},
      {"right click", 1, 0.3, RightClick},
      {"wheel", 2.5, 0.5, Wheel},
      {"key", 1, 1, Key},
      {"fn", 0.6, 0.4, Fn},
      {"launch", 0.3, 0.3, LaunchApp},
      {"quit", 0.3, 0.3, QuitApp},
      {"switch app", 0.5, 0.5, SwitchApp},
      {"modal bar", 0.6, 0.6, ModalBar},
      {"bar sleep", 0.3, 0.2, BarSleep},
      {"trust", 0.2, 0.2, Trust},
      {"capture tool", 0.3, 0.3, CaptureTool},
      {"mode", 0.3, 0.3, Mode},
      {"settings", 0.2, 0.2, Settings},
      {"restart Control Strip", 0.05, 0.05, RestartControlStrip},
      {"enable", 0.3, 0.3, Enable},
      {"quit Mirelo", 0.01, 0.01, QuitMirelo},
      {"finger", 0.3, 0.3, Finger},
      {"pause", 0.15, 0.05, Pause},
      {"type", 1.2, 1.2, Type},
      {"candidates setting", 0.1, 0.1, CandidatesSetting},
      {"role", 0.25, 0.25, Role},
      {"cooperate", 0.12, 0.12, Cooperate},
      {"hold", 0.2, 0.1, Hold},
      {"Dock menu", 0.25, 0.25, DockMenu, true},
      {"alert answer", 0.1, 0.1, AlertAnswer, true},
      {"Dock setting", 0.15, 0.15, DockSetting, true},
      {"Dock break", 0.4, 0, DockBreak, true},
      {"Dock tray", 0.1, 0.5, DockTray, true},
  };
  return kinds;
}

// ---- a session

Session GenerateSession(std::uint64_t seed, const SessionOptions& options) {
  // The world and the script draw from two streams of the seed, so that a change to
  // one does not reshuffle the other.
  SessionWriter worldWriter(seed * 2 + 1, nullptr, options.seconds);
  json world = MakeWorld(worldWriter);
  // Mirelo's Dock comes up whenever the pointer is on the bar: on in some sessions, off
  // in the others so that the pointer meets the applications' bars. It draws from a
  // stream of its own, and its actions are chosen only in its sessions, so that a session
  // without it is the one its seed made before the Dock was in the sessions.
  SessionWriter dockWriter(seed ^ kDockStream, nullptr, options.seconds);
  if (dockWriter.chance(kDockSessions))
    DockWorld(dockWriter, world);
  else
    world["defaults"]["DockEnabled"] = false;
  SessionWriter w(seed * 2 + 2, world, options.seconds);

  for (const auto& app : world["apps"]) {
    w.running.push_back(app["name"]);
    if (app.contains("modalBar")) w.withModalBar.push_back(app["name"]);
    if (app.contains("modalBar") || app.contains("trayItems")) w.withBars.push_back(app["name"]);
  }
  if (world.contains("defaults") && world["defaults"].contains("BarAppRoles"))
    for (const auto& app : world["apps"]) {
      const std::string name = app["name"];
      const auto& roles = world["defaults"]["BarAppRoles"];
      if (roles.contains(AppKeyOf(name))) w.roles[name] = roles[AppKeyOf(name)];
    }
  if (world.contains("installedApps"))
    for (const auto& app : world["installedApps"])
      w.installed.push_back(app["name"]);
  w.trusted = !world.contains("trusted") || world["trusted"].get<bool>();
  w.dockOn = world.contains("dock");
  w.barAsleep = world["bar"].contains("asleep");

  const auto& kinds = ActionKinds();
  while (w.now() < w.end() - kClosing) {
    double total = 0;
    const auto weight = [&w](const ActionKind& k) {
      if (k.dockOnly && !w.dockOn) return 0.0;
      return w.onBar ? k.weightOnBar : k.weightOffBar;
    };
    for (const auto& k : kinds)
      total += weight(k);
    double r = w.uniform(0, total);
    for (const auto& k : kinds) {
      r -= weight(k);
      if (r < 0) {
        k.write(w);
        break;
      }
    }
    w.wait(w.gap());
  }

  // The closing: the hand lets go, the bar wakes, Mirelo is on, and the pointer moves
  // up off the bar; then the machine runs on until the end.
  w.afterButtons();
  w.wait(0.5);
  if (w.fnHeld) w.step({{"modifiers", json::array()}});
  if (w.barAsleep) w.step({{"key", "escape"}});
  if (!w.enabled && w.mireloRunning) w.step({{"menu", {"启用"}}});
  w.step({{"move", {0, -300}}, {"steps", 10}, {"over", 0.3}});

  json steps = w.steps();
  std::stable_sort(steps.begin(), steps.end(), [](const json& a, const json& b) {
    return a["at"].get<double>() < b["at"].get<double>();
  });
  Session session;
  session.seed = seed;
  session.until = std::max(options.seconds, w.now() + 1.5);
  session.world = std::move(world);
  session.script = json{{"description", "soak session " + std::to_string(seed)},
                        {"until", session.until},
                        {"steps", std::move(steps)}};
  return session;
}

}  // namespace sim::soak
