/*
 * Builds a simulated machine from a world's JSON text, starts a program on it and turns test calls
 * into script steps or blocks run on the main thread. The constructor merges and parses the world,
 * applies it to the machine and sets up the script run and the invariant checker, which both refer
 * to that machine. Pointer helpers go through step(), script() and schedule() to
 * scheduleDocument(), while the ForTest helpers go through onMain(). Time is virtual and moves
 * only when the machine is run, so a query sees just what earlier calls have let happen.
 */
#include "support/Rig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <nlohmann/json.hpp>

#include "app/AppDelegate.h"
#include "app/ProcessState.h"
#include "platform/Application.h"
#include "platform/Process.h"
#include "platform/Task.h"
#include "platform/TouchBar.h"
#include "platform/Window.h"
#include "scenario/JsonReader.h"

void PrintTo(const CGRect& r, std::ostream* os) {
  *os << NSStringFromRect(r);
}

void PrintTo(const CGPoint& p, std::ostream* os) {
  *os << NSStringFromPoint(p);
}

namespace testing_support {

const std::string kDemoApp = R"(
  {"name": "Demo", "bundleID": "com.example.demo", "bar": {"children": [
    {"name": "Play", "title": "Play", "frame": [40, 0, 80, 30]},
    {"name": "Stop", "title": "Stop", "frame": [130, 0, 80, 30]},
    {"name": "Level", "title": "Level", "kind": "slider", "frame": [300, 0, 400, 30]}
  ]}})";
// Stays below kDemoApp: both strings are built at run time, in the order they are defined here.
const std::string kDemoWorld = R"({"apps": [)" + kDemoApp + "]}";

// An array in the changes replaces the old one whole: to add one entry to "installedApps", a
// caller has to repeat the entries it wants to keep.
std::string WorldWith(const std::string& world, const std::string& changes) {
  nlohmann::json merged = sim::scenario::ParseJsonText(world, "rig world");
  merged.merge_patch(sim::scenario::ParseJsonText(changes, "rig world changes"));
  return merged.dump();
}

int QuietProgram(int, char**) {
  // An accessory application, as Mirelo is: no Dock icon of its own.
  NSApplication::shared().setActivationPolicy(NSApplicationActivationPolicy::Accessory);
  return 0;
}

namespace {

// The level of the capture panel's window, above everything else.
constexpr std::int64_t kPanelLevel = 1000;
// How far the pointer is pushed against the bottom edge to go onto the bar.
constexpr double kEntryPush = 45;

}  // namespace

Rig::Rig(RigOptions options) {
  home_ = options.home.empty() ? folder_.path() / "home" : options.home;
  nlohmann::json world = nlohmann::json::object();
  // The default goes in first and the test's world is patched over it, so a world with
  // "DockEnabled" true wins. Only the options' arguments count here, not those handed to launch()
  // later.
  if (options.arguments.empty())
    world = nlohmann::json::parse(R"({"defaults": {"DockEnabled": false}})");
  world.merge_patch(sim::scenario::ParseJsonText(options.world, "rig world"));
  spec_ = sim::scenario::ParseWorld(world, "rig world");
  // Naming ProgramMain explicitly counts as Mirelo too; for another program the destructor checks
  // nothing.
  mirelo_ = !options.program || options.program == &ProgramMain;
  machine_ = std::make_unique<sim::Machine>(
      sim::Machine::Options{options.seed, home_, options.program ? options.program : &ProgramMain});
  // Applied before any launch, so that the program starts on a machine that already has its
  // applications and defaults.
  sim::scenario::ApplyWorld(spec_, *machine_);
  run_ = std::make_unique<sim::scenario::ScriptRun>(
      sim::scenario::ScriptRun{*machine_, machine_->world(), {}});
  checker_ = std::make_unique<check::InvariantChecker>(*machine_);
  if (mirelo_ && options.checkEveryItem) checker_->checkEveryMainItem();
  if (options.launch) launch(options.arguments, options.settle);
}

// The body runs while all members still exist, so the last check can look at the live machine.
// ADD_FAILURE records the failure without throwing, which a destructor must not do.
Rig::~Rig() {
  if (!mirelo_) return;
  checker_->checkNow();
  checker_->stopChecking();
  if (const auto& broken = checker_->firstViolation())
    ADD_FAILURE() << "invariant " << broken->describe();
}

void Rig::launch(const std::vector<std::string>& arguments, double settle) {
  machine_->launch(arguments);
  machine_->runFor(settle);
}

void Rig::onMain(std::function<void()> block, double then) {
  machine_->at(now(), std::move(block));
  machine_->runFor(then);
}

sim::scenario::Script Rig::scheduleDocument(const nlohmann::json& document) {
  sim::scenario::Script parsed = sim::scenario::ParseScript(document, "rig script", spec_);
  sim::scenario::ScheduleScript(parsed, *run_);
  // Never earlier than now: script() runs until this time plus `then`, so a script whose last
  // event is already past still gets its full `then` seconds.
  lastEvent_ = std::max(parsed.lastEvent, now());
  return parsed;
}

void Rig::schedule(const std::string& steps) {
  nlohmann::json document{{"steps", sim::scenario::ParseJsonText(steps, "rig script")}};
  // Script times count from the start of the run, so each step is shifted: at 2.5 s, a step with
  // "at" 0.4 is scheduled for 2.9, and one without "at" for 2.5.
  for (auto& step : document["steps"])
    if (step.is_object())
      step["at"] =
          now() + (step.contains("at") && step["at"].is_number() ? step["at"].get<double>() : 0.0);
  scheduleDocument(document);
}

// Times are not shifted here, unlike in schedule(), and `until` is a time of the run, not a
// duration.
sim::scenario::Script Rig::runScriptFile(const std::string& script, double until) {
  sim::scenario::Script parsed =
      scheduleDocument(sim::scenario::ParseJsonText(script, "script.json"));
  machine_->runUntil(until);
  return parsed;
}

void Rig::script(const std::string& steps, double then) {
  schedule(steps);
  machine_->runUntil(lastEvent_ + then);
}

void Rig::step(const std::string& step, double then) {
  script("[" + step + "]", then);
}

double Rig::ScreenXAboveBarX(double barX) {
  // A 1085-point bar at 251 pixels per 29 mm (250.7 mm), centred under the 286 mm,
  // 1440-point built-in screen.
  const double barMM = 1085 * 2 / (251.0 / 29.0);
  // Two pixels per point, and a margin of about 17.6 mm on each side: bar x 170 lies 39.3 mm into
  // the bar, 56.9 mm from the screen's left edge, so at screen x 286.6.
  const double mm = barX / 1085 * barMM + (286 - barMM) / 2;
  return mm / 286 * 1440;
}

void Rig::placePointer(CGPoint p) {
  onMain([this, p] { world().placePointer(p); }, 0);
}

void Rig::enterAt(double barX) {
  placePointer(CGPoint{ScreenXAboveBarX(barX), 0});
  step(R"({"push": )" + std::to_string(kEntryPush) + R"(, "steps": 1})");
}

// The step takes a relative motion, so the distance is measured from where the pointer is now; a
// target to the left gives a negative one. The JSON dump keeps the full precision, where
// std::to_string would cut it to six decimals.
void Rig::moveTo(double barX) {
  const double dx = ScreenXAboveBarX(barX) - world().input.location.x;
  step(R"({"move": [)" + nlohmann::json(dx).dump() + ", 0]}");
}

void Rig::button(bool down, double then) {
  step(down ? R"({"press": "left"})" : R"({"release": "left"})", then);
}

std::shared_ptr<AppDelegate> Rig::delegate() const {
  return check::MireloDelegate(*machine_);
}

std::vector<sim::TouchBarServer::Received> Rig::posted() const {
  std::vector<sim::TouchBarServer::Received> out;
  // Finger 0 marks the touches the program posted; a real finger put down by a test needs another
  // id to stay out of this list.
  for (const auto& r : machine_->world().bar.received)
    if (r.finger == 0) out.push_back(r);
  return out;
}

std::vector<sim::TouchBarServer::Received> Rig::posted(std::int64_t activity) const {
  std::vector<sim::TouchBarServer::Received> out;
  for (const auto& r : posted())
    if (r.activity == activity) out.push_back(r);
  return out;
}

// The first match wins, in the order of the applications and with an application's own bar before
// its modal bar. The reference points into the world's tree and lasts only as long as the element
// does. After a failed search the caller gets a shared placeholder, so that the test can go on to
// report.
sim::Element& Rig::element(const std::string& name) {
  for (const auto& app : world().apps)
    for (const sim::ElementPtr& root : {app->bar, app->modalBar})
      if (root)
        if (auto e = sim::FindElement(root, name)) return *e;
  ADD_FAILURE() << "no element named " << name << " on any application's bar";
  static sim::Element none;
  return none;
}

bool Rig::programBarPresented() const {
  for (const auto& b : machine_->world().bar.modalStack())
    if (b.isProgram()) return true;
  return false;
}

bool Rig::panelShown() const {
  // Both conditions count: an ordinary window at this level or a panel at another level is not the
  // capture panel.
  for (NSWindow* w : machine_->world().program().windows)
    if (dynamic_cast<NSPanel*>(w) && w->level() == kPanelLevel) return true;
  return false;
}

bool Rig::logHas(const std::string& piece) const {
  // Index 0 is a match on the first line, hence the comparison with zero.
  return logIndex(piece) >= 0;
}

int Rig::logIndex(const std::string& piece) const {
  const auto lines = machine_->logLines();
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (lines[i].find(piece) != std::string::npos) return static_cast<int>(i);
  return -1;
}

std::vector<std::string> Rig::logLinesWith(const std::string& piece) const {
  std::vector<std::string> out;
  for (const auto& line : machine_->logLines())
    if (line.find(piece) != std::string::npos) out.push_back(line);
  return out;
}

std::optional<check::Violation> Rig::takeViolation() {
  checker_->checkNow();
  // Copied, not bound by reference as in the destructor, because forget() follows and the caller
  // still needs the value.
  auto broken = checker_->firstViolation();
  checker_->forget();
  return broken;
}

void Rig::startCaptureForTest() {
  onMain([] {
    // Held until the task is launched, so that code taking the same lock does not find a task that
    // is set but not yet started.
    std::lock_guard lock(*gCaptureLock);
    gCaptureTask = std::make_shared<NSTask>();
    gCaptureTask->launchPath = "/usr/sbin/screencapture";
    gCaptureTask->arguments = {"-b", "-x", NSTemporaryDirectory() + "/bar.png"};
    gCaptureTask->launch();
  });
}

void Rig::postTouchForTest(std::int64_t activity, double x) {
  // y 15 is the middle of the demo elements, which are 30 points high.
  onMain([activity, x] { DFRFoundationPostEventWithMouseActivity(activity, CGPoint{x, 15}); });
}

void Rig::postDownAndUpForTest(double x) {
  // Both events go out in one block; two calls of postTouchForTest() would let the machine run for
  // a millisecond between them.
  onMain([x] {
    DFRFoundationPostEventWithMouseActivity(kDFRFingerDown, CGPoint{x, 15});
    DFRFoundationPostEventWithMouseActivity(kDFRFingerUp, CGPoint{x, 15});
  });
}

void Rig::setTouchInProgressForTest(bool inProgress) {
  onMain([inProgress] { gTouchInProgress.store(inProgress); });
}

void Rig::setSurfaceGenerationForTest(std::uint64_t generation) {
  // Needs a launched Mirelo: before that there is no delegate to write to.
  onMain([this, generation] { delegate()->surfaceGeneration = generation; });
}

}  // namespace testing_support
