// The shared application, running applications, the workspace and alerts.
#include <algorithm>
#include <filesystem>
#include <functional>

#include "platform/Application.h"
#include "platform/Dispatch.h"
#include "platform/Files.h"
#include "platform/Workspace.h"
#include "render/Icons.h"
#include "world/SimProcess.h"
#include "world/World.h"

using sim::SimApp;
using sim::SimAppPtr;
using sim::World;

NSNotificationCenter& SimWorkspaceCenter();

namespace {

// A path without "." and ".." steps or a trailing separator.
std::string NormalPath(const std::string& path) {
  // Works on the text alone and never touches the disk, so links stay unresolved: "/a/./b/../c/"
  // becomes "/a/c/", and the loop below makes it "/a/c".
  std::string out = std::filesystem::path(path).lexically_normal().string();
  // The size test keeps the root path "/" from being stripped to nothing.
  while (out.size() > 1 && out.back() == '/')
    out.pop_back();
  return out;
}

// A handle to a simulated application that may outlive it. The application owns its handle through
// `handle`, so the handle refers back weakly; a strong pointer would form a cycle and neither
// would be freed. Each getter locks the pointer anew and has an answer for an application that is
// gone.
class SimRunningApplication : public NSRunningApplication {
 public:
  // The process number is copied, so it can still be asked for after the application object has
  // gone.
  explicit SimRunningApplication(const SimAppPtr& app) : app_(app), pid_(app->pid) {}

  ProcessID processIdentifier() const override { return pid_; }
  std::optional<std::string> bundleIdentifier() const override {
    auto a = app_.lock();
    // An empty field in the world means the application has no such value, and callers see that as
    // nullopt, the same as for an application that is gone. The getters below follow the same
    // rule.
    if (!a || a->bundleID.empty()) return std::nullopt;
    return a->bundleID;
  }
  std::optional<std::string> bundleURL() const override {
    auto a = app_.lock();
    if (!a || a->bundlePath.empty()) return std::nullopt;
    return a->bundlePath;
  }
  std::optional<std::string> executableURL() const override {
    auto a = app_.lock();
    if (!a || a->executablePath.empty()) return std::nullopt;
    return a->executablePath;
  }
  std::optional<std::string> localizedName() const override {
    auto a = app_.lock();
    if (!a || a->name.empty()) return std::nullopt;
    return a->name;
  }
  NSApplicationActivationPolicy activationPolicy() const override {
    auto a = app_.lock();
    return a ? a->policy : NSApplicationActivationPolicy::Prohibited;
  }
  bool isHidden() const override {
    auto a = app_.lock();
    return a && a->hidden;
  }
  bool isTerminated() const override {
    auto a = app_.lock();
    // An application whose object has gone counts as terminated, as does one still held but marked
    // so.
    return !a || a->terminated;
  }
  bool isActive() const override {
    auto a = app_.lock();
    return a && World::exists() && World::current().frontmost == a;
  }
  bool hide() override {
    return act([](World& w, const SimAppPtr& a) { w.requestHide(a); });
  }
  bool unhide() override {
    return act([](World& w, const SimAppPtr& a) { w.unhide(a); });
  }
  bool activate() override {
    return act([](World& w, const SimAppPtr& a) { w.activate(a); });
  }
  bool terminate() override {
    return act([](World& w, const SimAppPtr& a) { w.requestQuit(a); });
  }
  bool forceTerminate() override {
    return act([](World& w, const SimAppPtr& a) { w.forceQuit(a); });
  }

 private:
  // Shared path of the five actions above. It returns false without calling `f` when the
  // application is gone or terminated or no world exists. True means only that the request was
  // passed to the world, not that the application has hidden or quit. The locked pointer keeps the
  // application alive during the call.
  bool act(const std::function<void(World&, const SimAppPtr&)>& f) {
    auto a = app_.lock();
    if (!a || a->terminated || !World::exists()) return false;
    f(World::current(), a);
    return true;
  }
  std::weak_ptr<SimApp> app_;
  ProcessID pid_;
};

class SimWorkspace : public NSWorkspace {
 public:
  std::vector<std::shared_ptr<NSRunningApplication>> runningApplications() const override {
    std::vector<std::shared_ptr<NSRunningApplication>> out;
    for (const auto& a : World::current().apps)
      if (!a->terminated) out.push_back(sim::RunningApplicationFor(a));
    return out;
  }
  std::shared_ptr<NSRunningApplication> frontmostApplication() const override {
    auto& w = World::current();
    return w.frontmost ? sim::RunningApplicationFor(w.frontmost) : nullptr;
  }
  NSNotificationCenter& notificationCenter() override { return SimWorkspaceCenter(); }
  ObserverToken observeRunningApplications(std::function<void()> block) override {
    // The observer is shared by the program's list and the token's deleter. The token's deleter
    // frees nothing: it sets `removed`, and its captured pointer keeps the observer valid until
    // then, even if the list has already let go of it. The entry is only marked here, not erased
    // from the list.
    auto o = std::make_shared<sim::RunningObserver>();
    o->block = std::move(block);
    World::current().program().runningObservers.push_back(o);
    // Dropping the token ends the observation.
    return std::shared_ptr<void>(o.get(), [o](void*) { o->removed = true; });
  }
  bool openURL(const std::string& url) override {
    World& w = World::current();
    // Every URL is recorded and reported as opened. Only a file URL is compared with the trash
    // folder, with links resolved on both sides, so a trailing slash or a path through a link
    // still matches.
    w.transcript.add("opened " + url);
    // The user's trash folder opens in Finder.
    if (auto path = NSURLPathOfFileURL(url))
      if (w.resolveLinks(NormalPath(*path)) == w.resolveLinks((w.home / ".Trash").string()))
        w.openTrash();
    return true;
  }
  bool openApplicationAtURL(const std::string& path) override {
    World& w = World::current();
    // The transcript line is written after the attempt, because its wording depends on the result.
    if (w.openApplication(path)) {
      w.transcript.add("opened " + path);
      return true;
    }
    w.transcript.add("could not open " + path);
    return false;
  }
  std::shared_ptr<NSImage> iconForFile(const std::string& path) override;
};

}  // namespace

std::shared_ptr<NSRunningApplication> sim::RunningApplicationFor(const SimAppPtr& app) {
  // The handle is made on first request and kept in the application, so repeated calls return the
  // same object and callers may compare pointers. `app` must not be null.
  if (!app->handle) app->handle = std::make_shared<SimRunningApplication>(app);
  return app->handle;
}

std::shared_ptr<NSImage> SimWorkspace::iconForFile(const std::string& path) {
  // An application's own icon: its picture from the world, else one drawn in its
  // colour. Any other file gets the grey icon of a document.
  World& w = World::current();
  if (const SimApp* app = w.appAtPath(path)) {
    // A picture that is named but can't be loaded falls through to the drawn icon, as if none were
    // named.
    if (!app->iconFile.empty())
      if (auto picture = NSImage::imageWithContentsOfFile(app->iconFile)) return picture;
    return sim::render::AppIcon(app->name,
                                app->iconColor.value_or(sim::render::IconColorForName(app->name)));
  }
  // The path is normalised first because the filename of a path ending in "/" is empty: "/a/b/"
  // would give no name, while "/a/b" gives "b".
  return sim::render::AppIcon(std::filesystem::path(NormalPath(path)).filename().string(),
                              CGColor::white(0.55));
}

std::shared_ptr<NSRunningApplication> NSRunningApplication::currentApplication() {
  return sim::RunningApplicationFor(World::current().programApp);
}

std::vector<std::shared_ptr<NSRunningApplication>>
NSRunningApplication::runningApplicationsWithBundleIdentifier(const std::string& bundleID) {
  std::vector<std::shared_ptr<NSRunningApplication>> out;
  // Several running instances may share one identifier, so all of them are returned, in the
  // world's order.
  for (const auto& a : World::current().apps)
    if (!a->terminated && a->bundleID == bundleID) out.push_back(sim::RunningApplicationFor(a));
  return out;
}

NSWorkspace& NSWorkspace::shared() {
  // Made on first use and owned by the program's record, not by a static, so the workspace belongs
  // to the current world's program.
  auto& workspace = World::current().program().workspace;
  if (!workspace) workspace = std::make_unique<SimWorkspace>();
  return *workspace;
}

// ---- the application

NSApplication& NSApplication::shared() {
  auto& app = World::current().program().application;
  if (!app) app = std::make_unique<NSApplication>();
  return *app;
}

bool NSApplication::setActivationPolicy(NSApplicationActivationPolicy policy) {
  RequireMainThread("NSApplication.setActivationPolicy");
  policy_ = policy;
  World& w = World::current();
  // The policy is kept twice: in this object and in the world's application record, which is what
  // a running-application handle reads.
  w.programApp->policy = policy;
  // The policy's numeric value is the index here, so the names must stay in the order of the
  // enumerators.
  static const char* const kNames[] = {"regular", "accessory", "prohibited"};
  w.transcript.add(std::string("Mirelo's activation policy: ") + kNames[static_cast<int>(policy)]);
  return true;
}

void NSApplication::run() {
  RequireMainThread("NSApplication.run");
  World& w = World::current();
  if (delegate_) {
    NSNotification note;
    note.name = "NSApplicationDidFinishLaunchingNotification";
    // The call goes through a local copy, so it keeps to the same delegate even if the callback
    // sets another one.
    auto delegate = delegate_;
    delegate->applicationDidFinishLaunching(note);
  }
  // The launch callback has returned by now, so work it queued for the main thread runs in this
  // loop. It ends at the run limit, or earlier if the kernel is stopped.
  w.kernel.runUntil(w.program().runLimit);
}

// The flag is ignored: the program's application is activated either way.
void NSApplication::activateIgnoringOtherApps(bool) {
  RequireMainThread("NSApplication.activateIgnoringOtherApps");
  World& w = World::current();
  w.activate(w.programApp);
}

void NSApplication::terminate() {
  RequireMainThread("NSApplication.terminate");
  World::current().transcript.add("Mirelo is quitting");
  // The delegate hears of the quit before ExitProcess is called, while the program's objects are
  // still in use.
  if (delegate_) {
    NSNotification note;
    note.name = "NSApplicationWillTerminateNotification";
    auto delegate = delegate_;
    delegate->applicationWillTerminate(note);
  }
  ExitProcess(0);
}

// ---- alerts

NSModalResponse NSAlert::runModal() {
  RequireMainThread("NSAlert.runModal");
  World& w = World::current();
  auto titles = buttonTitles();
  // The first button is the default, used when no answer is scripted or the scripted one matches
  // no title.
  std::size_t chosen = 0;
  auto& answers = w.program().alertAnswers;
  std::string buttons;
  for (const auto& t : titles)
    buttons += (buttons.empty() ? "" : ", ") + ("“" + t + "”");
  // Scripted answers take precedence: an alert is held open only when the queue is empty and the
  // program holds alerts.
  if (answers.empty() && w.program().holdsAlerts) {
    // The alert stays on the screen and the program waits in it while the machine runs
    // on, until a script answers it.
    auto held = std::make_shared<sim::ProgramProcess::HeldAlert>();
    held->message = messageText;
    held->informative = informativeText;
    held->buttons = titles;
    w.program().heldAlerts.push_back(held);
    w.transcript.add("alert “" + messageText + "” / “" + informativeText + "” [" + buttons +
                     "] held open");
    // A nested run of the kernel's loop inside the current main-thread item. Later timers, input
    // and background jobs go on running, and one of them can set the answer, which is checked
    // before each item. False means the run limit was reached or the kernel was stopped first.
    const bool answered =
        w.kernel.runUntilDone(w.program().runLimit, [&] { return held->answer.has_value(); });
    // Unanswered at the run's end, it is still on the screen.
    if (!answered) throw sim::RunEndedInAlert{messageText};
    // Reached only once answered; an alert left open at the run's end stays in the list when the
    // exception leaves this method.
    std::erase(w.program().heldAlerts, held);
    chosen = static_cast<std::size_t>(std::find(titles.begin(), titles.end(), *held->answer) -
                                      titles.begin());
    w.transcript.add("alert “" + messageText + "” answered “" + titles[chosen] + "”");
    return NSAlertFirstButtonReturn + static_cast<NSModalResponse>(chosen);
  }
  if (!answers.empty()) {
    std::string answer = answers.front();
    // The answer is used up even if it matches no button, so the next alert gets the next one in
    // the queue.
    answers.pop_front();
    auto it = std::find(titles.begin(), titles.end(), answer);
    // With the titles “Delete” and “Cancel”, the answer “Cancel” is found at index 1, and the
    // method returns NSAlertFirstButtonReturn + 1.
    if (it != titles.end()) chosen = static_cast<std::size_t>(it - titles.begin());
  }
  w.transcript.add("alert “" + messageText + "” / “" + informativeText + "” [" + buttons +
                   "] answered “" + titles[chosen] + "”");
  return NSAlertFirstButtonReturn + static_cast<NSModalResponse>(chosen);
}
