/*
 * Keeps the state of one simulated computer and plays user input, application life cycles and
 * notifications into the program under test. One World exists at a time, and platform code reaches
 * it through World::current(). An input method first updates shared state such as the pointer
 * location, buttons and modifiers, then writes a transcript line if it has one, and ends in
 * deliver(), which hands the event to the program's monitors and views. Application changes update
 * `apps` and `frontmost` at once, while the program hears of them through callbacks scheduled on
 * the kernel. Changes to the list of applications also rebuild the control strip and the Dock.
 */
#include "world/World.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "platform/Dispatch.h"
#include "platform/Notifications.h"
#include "platform/Workspace.h"
#include "world/HostFolders.h"

namespace sim {

namespace {
// The existing world, or null. It does not own the object: the constructor sets it and the
// destructor clears it, so a test can create a new world only after the previous one is destroyed.
World* gWorld = nullptr;
}

// ---- transcript

void Transcript::add(const std::string& what) {
  // The kernel counts nanoseconds, the transcript shows seconds with three decimals in a field of
  // nine. At 1500000000 the stamp is "1.500" with four spaces before it and two after, which keeps
  // the texts aligned in one column.
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%9.3f  ", static_cast<double>(kernel_.now()) / 1e9);
  lines_.push_back(stamp + what);
  if (echo) echo(lines_.back());
}

// Each line gets its own newline, the last one included, so an empty transcript gives an empty
// string and not a lone newline.
std::string Transcript::text() const {
  std::string out;
  for (const auto& l : lines_)
    out += l + "\n";
  return out;
}

// The search covers the whole stored line with its time stamp, so a piece made of digits can match
// the time as well as the text. The order of the lines is kept, and an empty piece matches every
// line.
std::vector<std::string> Transcript::matching(const std::string& piece) const {
  std::vector<std::string> out;
  for (const auto& l : lines_)
    if (l.find(piece) != std::string::npos) out.push_back(l);
  return out;
}

// Any text that is not one of the three names tested here gives AppWithControlStrip, which covers
// "appWithControlStrip" itself as well as empty or misspelt text. A caller therefore can't tell a
// bad setting from that mode.
PresentationMode ParsePresentationMode(const std::string& text) {
  if (text == "app") return PresentationMode::App;
  if (text == "fullControlStrip") return PresentationMode::FullControlStrip;
  if (text == "functionKeys") return PresentationMode::FunctionKeys;
  return PresentationMode::AppWithControlStrip;
}

// The inverse of ParsePresentationMode: a name returned here parses back to the same mode, so the
// two must change together. The return after the switch serves values outside the enumerators and
// matches the parser's fallback. With no default case, a compiler can warn when a new mode is left
// out.
const char* PresentationModeName(PresentationMode mode) {
  switch (mode) {
    case PresentationMode::App:
      return "app";
    case PresentationMode::AppWithControlStrip:
      return "appWithControlStrip";
    case PresentationMode::FullControlStrip:
      return "fullControlStrip";
    case PresentationMode::FunctionKeys:
      return "functionKeys";
  }
  return "appWithControlStrip";
}

namespace {
// The one mapping between capture results and their names.
constexpr std::pair<CaptureResult, const char*> kCaptureResultNames[] = {
    {CaptureResult::Picture, "picture"},
    {CaptureResult::Fails, "fails"},
    {CaptureResult::Unreadable, "unreadable"},
};
}  // namespace

// An unknown name gives nullopt instead of a fallback, unlike ParsePresentationMode, so the caller
// can report it. The comparison is exact, including case.
std::optional<CaptureResult> CaptureResultNamed(const std::string& name) {
  for (const auto& [result, text] : kCaptureResultNames)
    if (name == text) return result;
  return std::nullopt;
}

// Walks the same table in the other direction, so a new result needs just one new row there. A
// value with no row comes out as "picture".
const char* CaptureResultName(CaptureResult result) {
  for (const auto& [r, text] : kCaptureResultNames)
    if (r == result) return text;
  return "picture";
}

// ---- the machine

namespace {
// A number as the transcript writes it: as short as it can be.
std::string Number(double v) {
  // %g keeps six significant digits and drops trailing zeros: 2.0 becomes "2", 0.25 stays "0.25",
  // and 1234567 becomes "1.23457e+06". Tests that match transcript lines have to expect this form.
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

// Matches one exact phase value. A combination of phase bits equals none of the cases and comes
// out as "?".
const char* PhaseName(std::uint64_t phase) {
  switch (phase) {
    case NSEventPhaseBegan:
      return "began";
    case NSEventPhaseStationary:
      return "stationary";
    case NSEventPhaseChanged:
      return "changed";
    case NSEventPhaseEnded:
      return "ended";
    case NSEventPhaseCancelled:
      return "cancelled";
    case NSEventPhaseMayBegin:
      return "mayBegin";
  }
  return "?";
}

// The program as the machine has it installed.
constexpr ProcessID kProgramPid = 4242;
// Also the base name of the preferences file, see defaultsPath(), so changing it changes where the
// stored settings are looked for.
constexpr const char* kProgramBundleID = "local.mirelo";
}  // namespace

// Sets up the machine in an order that matters: the home, the root folder, the input times and
// screen, and then the three built-in applications. A second world in the same process aborts at
// once, because both would answer through the same global pointer.
World::World(Kernel& k, std::filesystem::path homeFolder)
    : kernel(k), transcript(k), home(std::move(homeFolder)) {
  if (gWorld) {
    std::fprintf(stderr, "sim: a second world was created while one exists\n");
    std::abort();
  }
  gWorld = this;
  // A home made here holds only the folders made below: it has no links to look for.
  const bool freshHome = ::mkdir(home.c_str(), 0777) == 0;
  if (freshHome) NoteMadeFolder(home.string());
  // The folders have to exist before the next step, since canonical() throws for a path that
  // doesn't. When mkdir failed, because the home was already there or its parent was missing, this
  // call makes whatever is lacking.
  ensureHome();
  // The program sees the home under the one path that names it without links.
  home = std::filesystem::canonical(home);
  {
    // The process number keeps simulations running side by side apart, and the counter separates
    // worlds made one after another in one process: process 812 gets names ending in "-812-0",
    // then "-812-1". The counter is atomic, so two threads can't draw the same number.
    static std::atomic<int> counter{0};
    root = std::filesystem::temp_directory_path() /
           ("mirelo-machine-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    // Process numbers get reused, so a folder of this name can be left from an earlier run that
    // ended without its destructor. Its contents must not show up in the new machine.
    RemoveTree(root);
    MakeFoldersOrThrow(root);
    root = std::filesystem::canonical(root);
    // Made with one mkdir each, noted so that removing the root need not list them.
    for (const char* sub : {"Applications", "System/Library/CoreServices"})
      MakeFoldersOrThrow(root / sub);
    ownsRoot_ = true;
  }
  if (!freshHome) findLinksInHome();
  // The user last typed ten minutes before the run starts.
  input.lastKeyDown = input.lastFlagsChanged = kernel.referenceSeconds() - 600;
  // The first screen in the list counts as the primary one: primaryFrame() returns its frame, and
  // visibleFrameOf() takes the menu bar and the Dock off this one alone.
  screens.push_back(Screen{CGRect(0, 0, 1440, 900), 1, true, CGSize{286, 179}, {}});

  programApp = std::make_shared<SimApp>();
  programApp->pid = kProgramPid;
  programApp->bundleID = kProgramBundleID;
  programApp->name = "Mirelo";
  programApp->bundlePath = (home / "Applications/Mirelo.app").string();
  programApp->executablePath = programApp->bundlePath + "/Contents/MacOS/Mirelo";
  programApp->policy = NSApplicationActivationPolicy::Accessory;
  MakeFoldersOrThrow(programApp->bundlePath + "/Contents/MacOS");
  apps.push_back(programApp);

  controlStrip = std::make_shared<SimApp>();
  controlStrip->pid = newPid();
  controlStrip->bundleID = "com.apple.controlstrip";
  controlStrip->name = "ControlStrip";
  controlStrip->bundlePath = "/System/Library/CoreServices/ControlStrip.app";
  controlStrip->executablePath = controlStrip->bundlePath + "/Contents/MacOS/ControlStrip";
  controlStrip->policy = NSApplicationActivationPolicy::Prohibited;
  apps.push_back(controlStrip);

  // The system's process that shows the Touch Bar in the mode its setting names.
  touchBarAgent = std::make_shared<SimApp>();
  touchBarAgent->pid = newPid();
  touchBarAgent->bundleID = "com.apple.touchbar.agent";
  touchBarAgent->name = "Touch Bar agent";
  touchBarAgent->bundlePath = "/System/Library/CoreServices/Touch Bar agent.app";
  touchBarAgent->executablePath = touchBarAgent->bundlePath + "/Contents/MacOS/Touch Bar agent";
  touchBarAgent->policy = NSApplicationActivationPolicy::Prohibited;
  apps.push_back(touchBarAgent);
  // Has to come after controlStrip is created, because the finished strip is stored in
  // controlStrip->bar.
  rebuildControlStrip();
}

// Removes the machine's root folder but leaves the home folder in place. gWorld is cleared last,
// so code called from this body can still use World::current(). Members are destroyed after the
// body, when current() would abort, so their destructors must not call it.
World::~World() {
  for (auto& app : apps)
    app->handle.reset();
  if (ownsRoot_) {
    RemoveTree(root);
  }
  gWorld = nullptr;
}

// Never returns without a world: it prints a message and aborts, which shows the misuse where it
// happens. Code that may run without a machine has to ask exists() first.
World& World::current() {
  if (!gWorld) {
    std::fprintf(stderr, "sim: a platform facility was used with no simulated machine running\n");
    std::abort();
  }
  return *gWorld;
}

bool World::exists() {
  return gWorld != nullptr;
}

void World::ensureHome() {
  for (const char* sub : {"Library/Logs", "Library/Preferences", "tmp", "Applications", ".Trash"})
    MakeFoldersOrThrow(home / sub);
}

std::filesystem::path World::defaultsPath() const {
  return home / "Library/Preferences" / (programApp->bundleID + ".json");
}

// The executable's path goes in as argument zero, as a program expects: {"-v"} becomes
// {executablePath, "-v"}. The process gets its number and bundle identity from programApp, so
// changes to those fields must be made before this call.
std::unique_ptr<ProgramProcess> World::makeProgramProcess(
    const std::vector<std::string>& arguments) {
  std::vector<std::string> argv{programApp->executablePath};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return std::make_unique<ProgramProcess>(programApp->pid, programApp->bundleID,
                                          programApp->bundlePath, std::move(argv),
                                          programEnvironment);
}

namespace {
// `name`, already known to be as long as `known`, is `known`: a comparison of a fixed
// length, which the compiler does in a few loads instead of a library call.
template <std::size_t N>
AXAttribute NameIs(std::string_view name, const char (&known)[N], AXAttribute a) {
  // N counts the closing null of the literal, hence N - 1 bytes. A `name` shorter than that would
  // be read past its end, which is why the caller has to settle the length first.
  return std::memcmp(name.data(), known, N - 1) == 0 ? a : AXAttribute::Other;
}
}  // namespace

// Picks at most one candidate by length and third letter, then compares the full text, so unknown
// names still end as Other. "AXRows" has six letters and an 'R' in third place: it is compared
// with "AXRole", differs, and gives Other. A new name belongs in the case for its exact length,
// and has to differ in the third letter from the names already there.
AXAttribute AXAttributeNamed(std::string_view name) {
  // Names of one length differ in their third letter; the switch checks the length.
  auto is = [&](const auto& known, AXAttribute a) { return NameIs(name, known, a); };
  const char c = name.size() > 2 ? name[2] : 0;
  switch (name.size()) {
    case 5:
      return is("AXURL", AXAttribute::URL);
    case 6:
      return c == 'R' ? is("AXRole", AXAttribute::Role) : is("AXSize", AXAttribute::Size);
    case 7:
      return c == 'T' ? is("AXTitle", AXAttribute::Title) : is("AXValue", AXAttribute::Value);
    case 9:
      return c == 'S' ? is("AXSubrole", AXAttribute::Subrole)
                      : is("AXWindows", AXAttribute::Windows);
    case 10:
      return c == 'P' ? is("AXPosition", AXAttribute::Position)
                      : is("AXChildren", AXAttribute::Children);
    case 12:
      return is("AXMainWindow", AXAttribute::MainWindow);
    case 13:
      return c == 'D' ? is("AXDescription", AXAttribute::Description)
                      : is("AXStatusLabel", AXAttribute::StatusLabel);
    case 15:
      return is("AXFocusedWindow", AXAttribute::FocusedWindow);
    case 29:
      return is("AXFunctionRowTopLevelElements", AXAttribute::FunctionRowTopLevelElements);
    default:
      return AXAttribute::Other;
  }
}

// Attributes with an enumerator are counted in an array indexed by it, the rest in a map by name.
// A name never read gives 0, and find() keeps the lookup from adding an entry.
std::uint64_t AccessibilityReadCounts::operator[](std::string_view name) const {
  const AXAttribute a = AXAttributeNamed(name);
  if (a != AXAttribute::Other) return known_[static_cast<std::size_t>(a)];
  auto found = others_.find(name);
  return found == others_.end() ? 0 : found->second;
}

namespace {
// The first live application with the pid: a relaunched application appears in `apps`
// again.
const SimAppPtr* LiveApp(const std::vector<SimAppPtr>& apps, ProcessID pid) {
  for (const auto& a : apps)
    if (a->pid == pid && !a->terminated) return &a;
  return nullptr;
}
}  // namespace

// Returns a shared pointer, which keeps the application's record alive even if the caller holds it
// past a quit. liveAppWithPid() does the same lookup without sharing ownership, so its result
// suits brief use only.
SimAppPtr World::appByPid(ProcessID pid) const {
  const SimAppPtr* app = LiveApp(apps, pid);
  return app ? *app : nullptr;
}

SimApp* World::liveAppWithPid(ProcessID pid) const {
  const SimAppPtr* app = LiveApp(apps, pid);
  return app ? app->get() : nullptr;
}

SimAppPtr World::appByBundleID(const std::string& id) const {
  for (const auto& a : apps)
    if (!a->terminated && a->bundleID == id) return a;
  return nullptr;
}

SimAppPtr World::appByName(const std::string& name) const {
  for (const auto& a : apps)
    if (!a->terminated && a->name == name) return a;
  return nullptr;
}

// Does nothing while the program isn't running, so it gets no backlog of notices when it starts.
// The handle is obtained now and the post is scheduled on the main queue, so observers run after
// the calling method has finished its changes. Name and handle are captured by value because the
// arguments may be gone by then. A null `app` sends a notification without an application.
void World::workspaceNotification(const std::string& name, const SimAppPtr& app) {
  if (!program().running()) return;
  std::shared_ptr<NSRunningApplication> handle;
  if (app) handle = RunningApplicationFor(app);
  kernel.atMain(kernel.now(), [name, handle] {
    NSNotification note;
    note.name = name;
    note.application = handle;
    NSWorkspace::shared().notificationCenter().postNotification(note);
  });
}

// A pid of 0 asks for a new one, any other value is kept. The application is in the list before
// the strip and the Dock are rebuilt, so that both can include it. Only a Regular application can
// become active here; for other policies `makeActive` has no effect.
SimAppPtr World::launch(SimAppPtr app, bool makeActive) {
  if (app->pid == 0) app->pid = newPid();
  app->terminated = false;
  apps.push_back(app);
  transcript.add("launched " + app->name + " (pid " + std::to_string(app->pid) + ")");
  rebuildControlStrip();
  dock.rebuild();
  workspaceNotification(NSWorkspaceDidLaunchApplicationNotification, app);
  runningListChanged();
  if (makeActive && app->policy == NSApplicationActivationPolicy::Regular) activate(app);
  startAppTimers(app);
  return app;
}

// Null or an application that has already quit is ignored, so a quit that arrives twice is logged
// and announced once. The record stays in `apps` marked as terminated, and the lookups by pid,
// bundle identifier and name skip it.
void World::quit(const SimAppPtr& app) {
  if (!app || app->terminated) return;
  if (app->modalPresented) bar.dismissAppBar(app);
  app->terminated = true;
  app->quitting = false;
  transcript.add("quit " + app->name);
  if (frontmost == app) {
    // Cleared before the search, so that no application is frontmost when nothing qualifies. "Most
    // recent" means latest in `apps`, which is launch order and not order of use. With A, B and C
    // launched in turn, quitting a frontmost C activates B, or A if B is hidden.
    frontmost = nullptr;
    // The most recent other regular application becomes active, as on the platform.
    for (auto it = apps.rbegin(); it != apps.rend(); ++it)
      if (!(*it)->terminated && (*it)->policy == NSApplicationActivationPolicy::Regular &&
          !(*it)->hidden) {
        activate(*it);
        break;
      }
  }
  rebuildControlStrip();
  dock.rebuild();
  bar.noteOwner();
  workspaceNotification(NSWorkspaceDidTerminateApplicationNotification, app);
  runningListChanged();
}

// Activating the frontmost application again changes nothing and sends no notification. A hidden
// application becomes visible through this without a separate unhide notification.
void World::activate(const SimAppPtr& app) {
  if (!app || app->terminated || frontmost == app) return;
  app->hidden = false;
  frontmost = app;
  transcript.add(app->name + " is frontmost");
  bar.noteOwner();
  workspaceNotification(NSWorkspaceDidActivateApplicationNotification, app);
}

// Hiding the frontmost application leaves none frontmost; unlike quit(), it does not choose a
// successor.
void World::hide(const SimAppPtr& app) {
  if (!app || app->terminated || app->hidden) return;
  app->hidden = true;
  transcript.add("hid " + app->name);
  if (frontmost == app) frontmost = nullptr;
  bar.noteOwner();
  workspaceNotification(NSWorkspaceDidHideApplicationNotification, app);
}

void World::unhide(const SimAppPtr& app) {
  if (!app || app->terminated || !app->hidden) return;
  app->hidden = false;
  transcript.add("unhid " + app->name);
  workspaceNotification(NSWorkspaceDidUnhideApplicationNotification, app);
}

// Looks in the application's regular bar first and in its modal bar second, so a name used in both
// moves the regular one. Only the element's own frame is set; frames of its children stay as they
// were. False means the application is gone or has no such element.
bool World::moveElement(const SimAppPtr& app, const std::string& element, CGRect frame) {
  if (!app || app->terminated) return false;
  ElementPtr found = app->bar ? FindElement(app->bar, element) : nullptr;
  if (!found && app->modalBar) found = FindElement(app->modalBar, element);
  if (!found) return false;
  found->frame = frame;
  transcript.add(app->name + " moved “" + element + "” to " + NSStringFromRect(frame));
  return true;
}

// ignoresHides is a countdown of requests to let pass: with 2, the first two requests are only
// logged and the third one hides. A direct call to hide() bypasses it.
void World::requestHide(const SimAppPtr& app) {
  if (!app || app->terminated || app->hidden) return;
  if (app->behaviour.ignoresHides > 0) {
    --app->behaviour.ignoresHides;
    transcript.add(app->name + " let a hide request pass");
    return;
  }
  hide(app);
}

// An application that asks to save stays open, and each further request asks again. With a delay,
// `quitting` makes repeated requests no-ops until the time is up.
void World::requestQuit(const SimAppPtr& app) {
  if (!app || app->terminated || app->quitting) return;
  if (app->behaviour.asksToSave) {
    transcript.add(app->name + " asks whether to save its changes");
    return;
  }
  if (app->behaviour.quitsAfter <= 0) {
    quit(app);
    return;
  }
  app->quitting = true;
  transcript.add(app->name + " is quitting");
  // The flag is tested again when the time comes, since quit() clears it. With quitsAfter at 3
  // seconds and a force quit after 1, the callback finds the flag false and does nothing.
  kernel.atWorld(kernel.now() + SecondsToNanos(app->behaviour.quitsAfter), [this, app] {
    if (app->quitting) quit(app);
  });
}

// Skips both the save question and the delay that requestQuit() honours. It leaves two transcript
// lines, the forced one here and the ordinary one from quit().
void World::forceQuit(const SimAppPtr& app) {
  if (!app || app->terminated) return;
  transcript.add("force quit " + app->name);
  quit(app);
}

// Links are resolved on both sides, so two spellings of one folder match. A running application
// wins over the installed entry for the same path. The result is owned by `apps` or installedApps,
// and the caller must not keep it past a change to them.
const SimApp* World::appAtPath(const std::string& bundlePath) const {
  const std::string wanted = resolveLinks(bundlePath);
  for (const auto& a : apps)
    if (!a->terminated && !a->bundlePath.empty() && resolveLinks(a->bundlePath) == wanted)
      return a.get();
  for (const auto& [path, entry] : installedApps)
    if (resolveLinks(path) == wanted) return &entry;
  return nullptr;
}

// A running application is reused, never started twice, and true is returned even when it isn't
// brought to the front. An installed entry counts only while its path still exists on disk.
bool World::openApplication(const std::string& bundlePath, bool makeActive) {
  const std::string wanted = resolveLinks(bundlePath);
  for (const auto& a : apps)
    if (!a->terminated && !a->bundlePath.empty() && resolveLinks(a->bundlePath) == wanted) {
      if (makeActive) activate(a);
      return true;
    }
  for (const auto& [path, entry] : installedApps)
    if (resolveLinks(path) == wanted && fileExists(path)) {
      // The installed entry is a template and must stay unchanged, so each launch works on a copy.
      // Pid 0 makes launch() assign a new number, and dropping the handle keeps the new process
      // from sharing one with the entry.
      auto app = std::make_shared<SimApp>(entry);
      app->pid = 0;
      app->handle.reset();
      launch(app, makeActive);
      return true;
    }
  return false;
}

void World::openTrash() {
  transcript.add("Finder opened the trash");
  if (auto finder = appByBundleID("com.apple.finder")) activate(finder);
}

// Position and size are compared separately, so a change of both writes two lines and an unchanged
// frame writes none.
void World::setWindowFrame(const SimAppPtr& app, Element& window, const CGRect& frame) {
  const std::string who = app->name + ": window “" + window.title + "”";
  if (frame.origin != window.frame.origin)
    transcript.add(who + " moved to " + NSStringFromPoint(frame.origin));
  if (frame.size != window.frame.size)
    transcript.add(who + " resized to " + NSStringFromSize(frame.size));
  window.frame = frame;
}

// A screen's own visibleFrame takes precedence. The primary screen is recognised by its address,
// so `screen` must refer to an element of `screens`, not to a copy. With y growing upwards, the
// menu bar only shortens the height, while a Dock at the bottom also raises the origin: 1440 by
// 900 with a Dock of 70 gives y 70 and height 806.
CGRect World::visibleFrameOf(const Screen& screen) const {
  if (screen.visibleFrame) return *screen.visibleFrame;
  CGRect f = screen.frame;
  if (screens.empty() || &screen != &screens.front()) return f;
  // The menu bar at the top of the primary screen, the Dock at its edge.
  constexpr double kMenuBar = 24;
  f.size.height -= kMenuBar;
  const double dock = this->dock.thickness();
  switch (this->dock.settings.edge) {
    case DockEdge::Bottom:
      f.origin.y += dock;
      f.size.height -= dock;
      break;
    case DockEdge::Left:
      f.origin.x += dock;
      f.size.width -= dock;
      break;
    case DockEdge::Right:
      f.size.width -= dock;
      break;
  }
  return f;
}

// `removed` is checked when the call is scheduled and again when it runs, because an observer can
// be removed in between.
void World::runningListChanged() {
  if (!program().running()) return;
  for (auto& o : program().runningObservers) {
    if (o->removed) continue;
    auto observer = o;
    kernel.atMain(kernel.now(), [observer] {
      if (!observer->removed && observer->block) observer->block();
    });
  }
}

// Builds the whole strip anew from left to right, with `x` as the next free position, and replaces
// controlStrip->bar at the end. Elements kept from an earlier strip are then out of date.
void World::rebuildControlStrip() {
  CGRect region = bar.mode == PresentationMode::FullControlStrip
                      ? CGRect(0, 0, bar.size.width, bar.size.height)
                      : bar.controlStripRect();
  auto top = std::make_shared<Element>();
  top->kind = ElementKind::TopLevel;
  top->name = "control strip";
  top->frame = region;
  const double h = region.height();
  double x = region.minX();
  const double trayWidth = 36;

  // Tray items first: the program's registered and present ones, then the apps'.
  for (auto& [id, reg] : bar.tray) {
    if (!reg.present) continue;
    auto b = std::make_shared<Element>();
    b->kind = ElementKind::Button;
    b->name = "tray:program:" + id;
    b->description = id;
    b->symbol = "dock.rectangle";
    if (auto view = reg.item ? reg.item->view() : nullptr)
      if (auto button = std::dynamic_pointer_cast<NSButton>(view))
        if (button->image()) b->symbol = button->image()->symbolName();
    b->frame = CGRect(x, 0, trayWidth, h);
    b->actions = {"AXPress"};
    top->children.push_back(b);
    x += trayWidth;
  }
  for (auto& app : apps) {
    if (app->terminated) continue;
    for (auto& item : app->trayItems) {
      // The app's own top-level element for the item sits where the strip shows it.
      double w = item->frame.width() > 0 ? item->frame.width() : trayWidth;
      double dx = x - item->frame.minX();
      // Shifts the item and everything within it by the same distance: an item at 50 that belongs
      // at 86 moves by 36. The next rebuild computes the distance from the new place, so it is 0
      // if nothing before it changed and the item doesn't drift.
      ForEachElement(item, [dx](Element& e) { e.frame = e.frame.offsetBy(dx, 0); });
      auto b = std::make_shared<Element>();
      b->kind = ElementKind::Button;
      b->name = "tray:app:" + std::to_string(app->pid);
      b->title = item->title.empty() ? app->name.substr(0, 2) : item->title;
      b->symbol = item->symbol;
      b->frame = CGRect(x, 0, w, h);
      b->actions = {"AXPress"};
      top->children.push_back(b);
      x += w;
    }
  }
  // The system's own buttons share what is left.
  const std::vector<std::pair<const char*, const char*>> buttons =
      bar.mode == PresentationMode::FullControlStrip
          ? std::vector<std::pair<const char*, const char*>>{{"brightness down", "sun.min"},
                                                             {"brightness up", "sun.max"},
                                                             {"play", "play.fill"},
                                                             {"volume", "speaker.wave.2"},
                                                             {"mute", "speaker.slash"},
                                                             {"siri", "mic"},
                                                             {"do not disturb", "moon"},
                                                             {"search", "magnifyingglass"}}
          : std::vector<std::pair<const char*, const char*>>{{"expand", "chevron.left"},
                                                             {"brightness", "sun.max"},
                                                             {"volume", "speaker.wave.2"},
                                                             {"mute", "speaker.slash"},
                                                             {"siri", "mic"}};
  // What the tray items leave over is split evenly: a full strip 836 wide with one program item of
  // 36 gives its eight buttons 100 each. If the items fill the region, the width is zero or
  // negative and the loop below adds no system button.
  double w = (region.maxX() - x) / static_cast<double>(buttons.size());
  for (const auto& [name, symbol] : buttons) {
    if (w <= 0) break;
    auto b = std::make_shared<Element>();
    b->kind = ElementKind::Button;
    b->name = std::string("system:") + name;
    b->description = name;
    b->symbol = symbol;
    b->frame = CGRect(x, 0, w, h);
    b->actions = {"AXPress"};
    top->children.push_back(b);
    x += w;
  }
  controlStrip->bar = top;
}

// ---- input

const Screen* World::screenAt(CGPoint p) const {
  for (const auto& s : screens)
    if (p.x >= s.frame.minX() && p.x < s.frame.maxX() && p.y >= s.frame.minY() &&
        p.y < s.frame.maxY())
      return &s;
  return nullptr;
}

// Stricter than screenAt(): the pointer's last column is maxX - 1. On a screen 1440 wide starting
// at 0, x 1439.5 is over the screen but not a place the pointer can hold, and pointerWithin()
// moves it to 1439.
bool Screen::holdsPointer(CGPoint p) const {
  return p.x >= frame.minX() && p.x <= frame.maxX() - 1 && p.y >= lowestPointerY() &&
         p.y <= frame.maxY() - 1;
}

// std::clamp needs its lower bound not to exceed the upper one, so a screen must be at least one
// unit wide and reach at least one unit above lowestPointerY().
CGPoint Screen::pointerWithin(CGPoint p) const {
  return CGPoint{std::clamp(p.x, frame.minX(), frame.maxX() - 1),
                 std::clamp(p.y, lowestPointerY(), frame.maxY() - 1)};
}

const Screen* World::pointerScreenAt(CGPoint p) const {
  for (const auto& s : screens)
    if (s.holdsPointer(p)) return &s;
  return nullptr;
}

CGRect World::primaryFrame() const {
  return screens.empty() ? CGRect() : screens.front().frame;
}

// The list is searched from its end, so the last window in it counts as the topmost. Hidden
// windows and those that ignore the mouse are passed over, which lets a window beneath them
// receive the event.
std::shared_ptr<NSWindow> World::programWindowAt(CGPoint p) const {
  const auto& windows = program().windows;
  for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
    NSWindow* w = *it;
    if (!w->isVisible() || w->ignoresMouseEvents()) continue;
    CGRect f = w->frame();
    if (p.x >= f.minX() && p.x < f.maxX() && p.y >= f.minY() && p.y < f.maxY())
      return w->shared_from_this();
  }
  return nullptr;
}

// Sends the unclamped motion along with the clamped place. With the pointer at x 1400 on a single
// screen 1440 wide, a dx of 100 puts it at 1439 while the event still reports deltaX 100. With no
// screens at all, the location isn't limited.
void World::movePointer(double dx, double dy) {
  CGPoint p = input.location;
  CGPoint want{p.x + dx, p.y - dy};  // the mouse reports y downwards
  if (!pointerScreenAt(want)) {
    // Clamp to the screen the pointer is on: it stops at the edge, while the mouse
    // still reports its motion.
    const Screen* s = pointerScreenAt(p);
    if (!s) s = screenAt(p);
    if (!s && !screens.empty()) s = &screens.front();
    if (s) want = s->pointerWithin(want);
  }
  input.location = want;
  auto e = std::make_shared<NSEvent>();
  bool dragging = input.buttons & 1;
  e->type = dragging ? NSEventType::LeftMouseDragged : NSEventType::MouseMoved;
  e->deltaX = dx;
  e->deltaY = dy;
  e->modifierFlags = input.modifiers;
  auto window = programWindowAt(want);
  // While the left button is held, the window where it was pressed keeps getting the drag, even
  // when the pointer has left it. If that window is hidden or gone, the one under the pointer
  // takes over.
  if (dragging)
    if (auto held = input.leftButtonWindow.lock(); held && held->isVisible()) window = held;
  deliver(e, static_cast<bool>(window), window);
}

// Moves the pointer without sending any event, so the program doesn't notice until the next input.
void World::placePointer(CGPoint p) {
  if (!pointerScreenAt(p)) {
    // Onto the screen it is over (below its bottom row), else the first screen.
    const Screen* s = screenAt(p);
    if (!s && !screens.empty()) s = &screens.front();
    if (s) p = s->pointerWithin(p);
  }
  input.location = p;
}

// `button` is a bit position in input.buttons, so it has to lie between 0 and 63. Button 0 is the
// left one; all others are reported as the right one.
void World::mouseButton(int button, bool down) {
  std::uint64_t bit = std::uint64_t{1} << button;
  if (down)
    input.buttons |= bit;
  else
    input.buttons &= ~bit;
  auto e = std::make_shared<NSEvent>();
  if (button == 0)
    e->type = down ? NSEventType::LeftMouseDown : NSEventType::LeftMouseUp;
  else
    e->type = down ? NSEventType::RightMouseDown : NSEventType::RightMouseUp;
  e->modifierFlags = input.modifiers;
  auto window = programWindowAt(input.location);
  if (button == 0) {
    // The release goes to the window that got the press, if it is still visible, so a press and
    // its release stay paired. Afterwards the remembered window is replaced on a press and
    // forgotten on a release.
    if (auto held = input.leftButtonWindow.lock(); !down && held && held->isVisible())
      window = held;
    input.leftButtonWindow = down ? window : nullptr;
  }
  transcript.add(std::string(button == 0 ? "left" : "right") + " button " + (down ? "down" : "up") +
                 (window ? " on Mirelo's " + window->role() : ""));
  deliver(e, static_cast<bool>(window), window);
}

void World::wheel(double dx, double dy, bool precise, std::uint64_t phase,
                  std::uint64_t momentumPhase, std::optional<std::array<std::int64_t, 2>> lines) {
  auto e = std::make_shared<NSEvent>();
  e->type = NSEventType::ScrollWheel;
  e->hasPreciseScrollingDeltas = precise;
  e->phase = phase;
  e->momentumPhase = momentumPhase;
  e->modifierFlags = input.modifiers;
  if (precise) {
    e->scrollingDeltaX = dx;
    e->scrollingDeltaY = dy;
    // Precise input scrolls in fine units, and the coarse deltas carry a tenth of them: dy 25
    // gives scrollingDeltaY 25 and deltaY 2.5.
    e->deltaX = dx / 10;
    e->deltaY = dy / 10;
  } else {
    // A notched wheel: the scrolling deltas are in lines; its Core Graphics form
    // carries the whole line counts.
    e->scrollingDeltaX = dx;
    e->scrollingDeltaY = dy;
    e->deltaX = dx;
    e->deltaY = dy;
    e->hasCGEvent = true;
    // Axis 1 is the vertical one, so it takes the second entry of `lines`, which is ordered x, y.
    // Without `lines`, the delta is cut towards zero: a dy of -2.7 counts as -2 lines and 0.5 as
    // none.
    e->cgLineDeltaAxis1 = lines ? (*lines)[1] : static_cast<std::int64_t>(dy);
    e->cgLineDeltaAxis2 = lines ? (*lines)[0] : static_cast<std::int64_t>(dx);
  }
  auto window = programWindowAt(input.location);
  std::string line = std::string("wheel ") + (precise ? "precise (" : "notched (") + Number(dx) +
                     ", " + Number(dy) + ")";
  if (!precise)
    line += " lines (" + std::to_string(e->cgLineDeltaAxis2) + ", " +
            std::to_string(e->cgLineDeltaAxis1) + ")";
  if (phase != NSEventPhaseNone) line += std::string(" phase ") + PhaseName(phase);
  if (momentumPhase != NSEventPhaseNone)
    line += std::string(" momentum ") + PhaseName(momentumPhase);
  transcript.add(line + (window ? " on Mirelo's " + window->role() : ""));
  deliver(e, static_cast<bool>(window), window);
}

// The modifiers given apply to this key alone; input.modifiers is left as it was. Keys are
// delivered as events outside the program's windows, so only its global monitors see them.
void World::keyDown(std::uint16_t keyCode, std::uint64_t modifiers) {
  input.lastKeyDown = kernel.referenceSeconds();
  char buf[64];
  std::snprintf(buf, sizeof buf, "key %u down (modifiers 0x%llx)", keyCode,
                static_cast<unsigned long long>(modifiers));
  transcript.add(buf);
  if (bar.asleep) bar.wake();
  inputMethodKey(keyCode, modifiers);
  startUserScreenshot(keyCode, modifiers);
  auto e = std::make_shared<NSEvent>();
  e->type = NSEventType::KeyDown;
  e->keyCode = keyCode;
  e->modifierFlags = modifiers;
  deliver(e, false, nullptr);
}

void World::startUserScreenshot(std::uint16_t keyCode, std::uint64_t modifiers) {
  // ⌘⇧ with 3 (the screen), 4 (an area), 5 (the screenshot tools) or 6 (the Touch Bar).
  constexpr std::uint16_t kKey3 = 20, kKey4 = 21, kKey6 = 22, kKey5 = 23;
  constexpr std::uint64_t kShortcut = NSEventModifierFlagShift | NSEventModifierFlagCommand;
  // Both keys have to be held, and further modifiers don't matter. The key codes of 5 and 6 are
  // not in numeric order: 23 is the 5 and 22 the 6.
  if ((modifiers & kShortcut) != kShortcut) return;
  if (keyCode == kKey4 || keyCode == kKey5)
    startProcess("/usr/sbin/screencapture", {"-i"}, nullptr);
  else if (keyCode == kKey3 || keyCode == kKey6)
    startProcess("/usr/sbin/screencapture", {"-x"}, nullptr);
}

// Takes the complete new set of modifiers, not a change to it. The event goes out even if the set
// is the same as before, but Fn handling runs only when that bit flips, and a sleeping bar wakes
// only when something changed.
void World::setModifiers(std::uint64_t modifiers) {
  std::uint64_t old = input.modifiers;
  input.modifiers = modifiers;
  input.lastFlagsChanged = kernel.referenceSeconds();
  bool fn = modifiers & NSEventModifierFlagFunction;
  if (fn != static_cast<bool>(old & NSEventModifierFlagFunction)) {
    bar.fnHeld = fn;
    transcript.add(fn ? "Fn held: the bar shows F1 to F12" : "Fn released");
    bar.noteOwner();
  }
  if (bar.asleep && modifiers != old) bar.wake();
  auto e = std::make_shared<NSEvent>();
  e->type = NSEventType::FlagsChanged;
  e->modifierFlags = modifiers;
  deliver(e, false, nullptr);
}

namespace {

// "left button down" and the like, for the events of the mouse's buttons; none for others.
const char* ButtonEventName(NSEventType type) {
  switch (type) {
    case NSEventType::LeftMouseDown:
      return "left button down";
    case NSEventType::LeftMouseUp:
      return "left button up";
    case NSEventType::RightMouseDown:
      return "right button down";
    case NSEventType::RightMouseUp:
      return "right button up";
    default:
      return nullptr;
  }
}

}  // namespace

// Over one of the program's windows, local monitors run in order and the view comes last;
// elsewhere only global monitors run, and they can't stop the event. `window` must not be null
// when `overProgramWindow` is true. The monitors are copied, so one added by a handler doesn't see
// this event, while one removed meanwhile is skipped by its flag.
void World::deliver(const std::shared_ptr<NSEvent>& event, bool overProgramWindow,
                    const std::shared_ptr<NSWindow>& window) {
  if (!program().running()) return;
  event->timestamp = kernel.mediaSeconds();
  NSEventMask bit = NSEventMaskFromType(event->type);
  auto monitors = program().monitors;  // handlers may add or remove monitors
  if (overProgramWindow) {
    event->window = window;
    // Location in the window's coordinates.
    CGRect f = window->frame();
    // Window coordinates start at the window's lower left corner: a pointer at (500, 300) over a
    // window at (450, 280) gives (50, 20). Outside the program's windows the field holds the
    // screen location instead.
    event->locationInWindow = CGPoint{input.location.x - f.minX(), input.location.y - f.minY()};
    std::shared_ptr<NSEvent> current = event;
    for (auto& m : monitors) {
      if (m->removed || m->global || !(m->mask & bit) || !m->localHandler) continue;
      // A handler may return a different event, which the following monitors and the view then
      // receive, or null to end the delivery here.
      current = m->localHandler(current);
      if (!current) return;  // swallowed
    }
    // Passed on: the window's view under the pointer gets it. A button's event that
    // reaches a window says so, so that one the program meant to swallow shows.
    if (const char* button = ButtonEventName(current->type))
      transcript.add(std::string(button) + " passed on to Mirelo's " + window->role());
    if (auto content = window->contentView()) {
      CGPoint p = current->locationInWindow;
      if (NSView* v = content->hitTest(p)) {
        switch (current->type) {
          case NSEventType::LeftMouseDown:
            v->mouseDown(*current);
            break;
          case NSEventType::LeftMouseDragged:
            v->mouseDragged(*current);
            break;
          case NSEventType::LeftMouseUp:
            v->mouseUp(*current);
            break;
          default:
            break;
        }
      }
    }
    return;
  }
  event->locationInWindow = input.location;
  for (auto& m : monitors) {
    if (m->removed || !m->global || !(m->mask & bit) || !m->globalHandler) continue;
    m->globalHandler(*event);
  }
}

// ---- distributed notifications

void World::postDistributed(const std::string& name, const std::string& object,
                            const std::string& from) {
  transcript.add("notification " + name + " “" + object + "” from " + from);
  if (program().running()) {
    for (auto& o : program().distributedObservers) {
      if (o->removed || o->name != name) continue;
      if (o->object && *o->object != object) continue;
      auto observer = o;
      kernel.atMain(kernel.now(), [observer, name, object] {
        if (!observer->removed) observer->block(name, object);
      });
    }
  }
  if (from == "Mirelo") {
    auto listeners = programPostListeners_;  // a listener may add another
    for (auto& listener : listeners)
      listener(name, object);
  }
}

// Plays another application that says whether the program's pointer is over its ranges. Each range
// includes its start but not its end: with 100 to 200, "150" is answered with "1" and "200" with
// "0". The object "-1" and text that isn't a number get no answer. The answer carries `app` as its
// sender and another name, so it doesn't set off this listener again.
void World::answerPointerPosts(const std::string& app,
                               std::vector<std::pair<double, double>> ranges, double answerAfter) {
  transcript.add(app + " answers Mirelo's pointer posts");
  programPostListeners_.push_back([this, app, ranges = std::move(ranges), answerAfter](
                                      const std::string& name, const std::string& object) {
    if (name != "local.mirelo.pointer" || object == "-1") return;
    double x = 0;
    if (std::sscanf(object.c_str(), "%lf", &x) != 1) return;
    bool over = false;
    for (const auto& [from, to] : ranges)
      over = over || (x >= from && x < to);
    std::string answer = over ? "1" : "0";
    kernel.atMain(kernel.now() + SecondsToNanos(answerAfter),
                  [this, app, answer] { postDistributed("local.mirelo.hold", answer, app); });
  });
}

void World::yieldWhileOperating(const std::string& name, double answerAfter) {
  transcript.add(name + " takes its bar down while Mirelo says the bar is operated");
  // Remembers across posts whether this listener took the bar down, so that it brings back only a
  // bar it dismissed itself. The callbacks share the flag, and a second "1" while the bar is down
  // leaves it set.
  auto yielded = std::make_shared<bool>(false);
  programPostListeners_.push_back([this, name, answerAfter, yielded](const std::string& note,
                                                                     const std::string& object) {
    if (note != "local.mirelo.operating") return;
    const bool operating = object == "1";
    kernel.atWorld(kernel.now() + SecondsToNanos(answerAfter), [this, name, operating, yielded] {
      // Looked up by name when the delay is over, so an application that has quit is left alone
      // and one that was relaunched meanwhile is found.
      auto app = appByName(name);
      if (!app || !app->modalBar) return;
      if (operating && app->modalPresented) {
        *yielded = true;
        bar.dismissAppBar(app);
      } else if (!operating && *yielded) {
        *yielded = false;
        bar.presentAppBar(app);
      }
    });
  });
}

// ---- pictures

BarScene World::scene() const {
  return bar.scene();
}

// Null when no bar is present, as in sharedPicture(), so callers must test the result before using
// it.
std::shared_ptr<NSBitmapImageRep> World::picture() const {
  if (!bar.present()) return nullptr;
  return DrawBarScene(scene());
}

std::shared_ptr<const NSBitmapImageRep> World::sharedPicture() const {
  if (!bar.present()) return nullptr;
  return BarPicture(scene());
}

// Without a picture nothing is stored and no transcript line is written, so the film holds no
// empty frames. The frame's time is in seconds, on the same clock as the transcript's stamps.
void World::takeFilmFrame(const std::string& label, PictureOf of) {
  auto p = pictureOf(of);
  if (!p) return;
  film.push_back(FilmFrame{static_cast<double>(kernel.now()) / 1e9, label, p});
  const char* what = of == PictureOf::Bar      ? "the bar"
                     : of == PictureOf::Screen ? "the screen"
                                               : "the screen and the bar";
  transcript.add(std::string("picture of ") + what + ": " + label);
}

void World::note(const std::string& text) {
  transcript.add("note: " + text);
}

}  // namespace sim
