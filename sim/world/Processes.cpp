// Child processes of the simulated machine: the tools the program runs.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "render/Draw.h"
#include "world/World.h"

namespace sim {

namespace {

// What follows the last slash, or the whole path when it has none: "/usr/bin/killall" gives
// "killall".
std::string BaseName(const std::string& path) {
  auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes, bool* ok) {
  // Written with the host's own calls: the capture tool writes many files a minute.
  const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (file < 0) {
    *ok = false;
    return;
  }
  std::size_t done = 0;
  // One write may take fewer bytes than asked, so it goes on from where the last one stopped.
  // Stopping early leaves done short, which makes *ok false below.
  while (done < bytes.size()) {
    const ssize_t n = write(file, bytes.data() + done, bytes.size() - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  *ok = close(file) == 0 && done == bytes.size();
}

// ---- the tools

// A command-line tool of the machine: how long it runs (virtual seconds, start to
// exit) and what it does when it finishes, setting its exit status.
struct Tool {
  // Compared whole with the path given to startProcess; a bare name such as "killall" finds no
  // tool.
  const char* path;
  double (*runs)(const World& world, const std::vector<std::string>& arguments);
  void (*finish)(World& world, SimProcess& process);
};

double ToolRun(const World& world, const std::vector<std::string>&) {
  return world.costs.toolRun;
}

const char* const kScreenCapture = "/usr/sbin/screencapture";

// The record startProcess made for this process, looked for from the newest back. The pointer
// leads into world.captureRuns itself, so what is set through it stays in the world's record.
World::CaptureRun* CaptureRunOf(World& world, const SimProcess& proc) {
  for (auto it = world.captureRuns.rbegin(); it != world.captureRuns.rend(); ++it)
    if (it->pid == proc.pid) return &*it;
  return nullptr;
}

// A screenshot the user takes with a shortcut: "screencapture -i" (an area, a window
// or a recording, as long as the user takes) or "screencapture -x" (the whole screen).
bool IsUserScreenshot(const std::vector<std::string>& arguments) {
  return arguments.size() == 1 && (arguments[0] == "-i" || arguments[0] == "-x");
}

double ScreenCaptureRuns(const World& world, const std::vector<std::string>& arguments) {
  if (IsUserScreenshot(arguments) && arguments[0] == "-i") return world.costs.userCapture;
  return world.costs.capture;
}

// screencapture -b ... FILE: a picture of the Touch Bar as it shows at the end (or, as
// the world says, a failure or a file that is no picture).
void ScreenCapture(World& world, SimProcess& proc) {
  bool touchBar =
      std::find(proc.arguments.begin(), proc.arguments.end(), "-b") != proc.arguments.end();
  if (IsUserScreenshot(proc.arguments)) {
    proc.status = 0;
    world.transcript.add("screencapture: the user's screenshot is taken");
    return;
  }
  // The last argument is taken as the file to write. One that starts with a dash is an option, so
  // "-b" alone fails with status 1.
  if (!touchBar || proc.arguments.empty() || proc.arguments.back().rfind("-", 0) == 0) {
    proc.status = 1;
    return;
  }
  if (world.captureResult == CaptureResult::Fails) {
    proc.status = 1;
    return;
  }
  // Stays empty when there is no shared picture to take: nothing is written then, ok stays false
  // and the status is 1.
  std::optional<std::vector<std::uint8_t>> bytes;
  if (world.captureResult == CaptureResult::Unreadable) {
    const std::string text = "no picture";
    bytes.emplace(text.begin(), text.end());
  } else if (auto pic = world.sharedPicture()) {
    bytes = world.capturesInMemory ? render::KeepCapture(std::move(pic)) : render::CapturePng(*pic);
  }
  bool ok = false;
  // An unreadable capture is still written and exits with 0; only the run's picture flag tells it
  // from a real one.
  if (bytes) WriteFile(proc.arguments.back(), *bytes, &ok);
  if (auto run = CaptureRunOf(world, proc))
    run->picture = ok && world.captureResult == CaptureResult::Picture;
  proc.status = ok ? 0 : 1;
  if (ok) world.transcript.add("screencapture wrote " + proc.arguments.back());
}

// defaults read|delete APP KEY, defaults write APP KEY [-bool|-int|-float] VALUE.
void Defaults(World& world, SimProcess& proc) {
  const auto& a = proc.arguments;
  // Failure unless a branch below says otherwise, so an unknown verb or too few arguments end with
  // 1.
  proc.status = 1;
  if (a.size() >= 3 && a[0] == "read") {
    proc.status = world.CFPreferencesValue(a[1], a[2]) ? 0 : 1;
  } else if (a.size() >= 3 && a[0] == "delete") {
    // Asked before the store below, since the status tells whether there was a value to delete.
    bool had = world.CFPreferencesValue(a[1], a[2]).has_value();
    world.storePreference(a[1], a[2], std::nullopt);
    proc.status = had ? 0 : 1;
  } else if (a.size() >= 4 && a[0] == "write") {
    // Without a known type option the last argument is stored as text: "write APP KEY 5" keeps the
    // string "5", "write APP KEY -int 5" the integer 5.
    PlistValue v(a.back());
    if (a.size() >= 5) {
      const std::string& type = a[3];
      if (type == "-bool")
        v = PlistValue(a[4] == "true" || a[4] == "YES" || a[4] == "1");
      else if (type == "-int" || type == "-integer")
        v = PlistValue(std::int64_t(std::stoll(a[4])));
      else if (type == "-float")
        v = PlistValue(std::stod(a[4]));
    }
    world.storePreference(a[1], a[2], v);
    world.transcript.add("defaults: " + a[1] + " " + a[2] + " = " + a.back());
    proc.status = 0;
  }
}

// killall NAME...: ends the processes whose executable is named so.
void Killall(World& world, SimProcess& proc) {
  // One name that matches something is enough to turn this into 0, even if the others match
  // nothing.
  proc.status = 1;
  for (const auto& target : proc.arguments) {
    if (target.rfind("-", 0) == 0) continue;
    if (target == "ControlStrip" && world.controlStrip) {
      world.restartControlStrip();
      proc.status = 0;
      continue;
    }
    if (world.touchBarAgent && target == BaseName(world.touchBarAgent->executablePath)) {
      world.restartTouchBarAgent();
      proc.status = 0;
      continue;
    }
    // Goes through a copy of the list, so the loop holds even if quitting an app changes
    // world.apps. The program's own app is passed over.
    for (auto& app : std::vector<SimAppPtr>(world.apps))
      if (!app->terminated && app != world.programApp && BaseName(app->executablePath) == target) {
        world.quit(app);
        proc.status = 0;
      }
  }
}

const std::vector<Tool>& Tools() {
  static const std::vector<Tool> tools = {
      {kScreenCapture, ScreenCaptureRuns, ScreenCapture},
      {"/usr/bin/defaults", ToolRun, Defaults},
      {"/usr/bin/killall", ToolRun, Killall},
      {"/usr/bin/true", ToolRun, [](World&, SimProcess& p) { p.status = 0; }},
      {"/usr/bin/false", ToolRun, [](World&, SimProcess& p) { p.status = 1; }},
      {"/bin/sleep",
       [](const World&, const std::vector<std::string>& args) {
         // Text that is no number counts as 0 seconds, as atof reads it.
         return args.empty() ? 0 : std::atof(args[0].c_str());
       },
       [](World&, SimProcess& p) { p.status = 0; }},
  };
  return tools;
}

}  // namespace

// Starts a tool in virtual time: the process is listed at once, but the tool's work is done only
// when its run time is over, just before it exits. A path that is not in the table gives null,
// with the reason in *error if the caller passed one.
SimProcessPtr World::startProcess(const std::string& path, const std::vector<std::string>& args,
                                  std::string* error) {
  const std::string name = BaseName(path);
  const auto& tools = Tools();
  auto tool =
      std::find_if(tools.begin(), tools.end(), [&](const Tool& t) { return path == t.path; });
  if (tool == tools.end()) {
    if (error) *error = "The file “" + name + "” doesn’t exist.";
    transcript.add("could not launch " + path);
    return nullptr;
  }
  auto p = std::make_shared<SimProcess>();
  p->path = path;
  p->arguments = args;
  p->exited = std::make_shared<Signal>();
  // Settled at the start: changing failingTools later does not alter a process already running.
  const bool fails = failingTools.count(path) != 0;
  // The process comes in as an argument and is not captured, since a shared pointer to it held in
  // its own onExit would keep it alive for good.
  p->onExit = [this, fails, finish = tool->finish](SimProcess& proc) {
    if (fails) {
      proc.status = 1;
      transcript.add(BaseName(proc.path) + " failed");
      return;
    }
    finish(*this, proc);
  };
  const double runs = tool->runs(*this, args);

  p->pid = newPid();
  processes.push_back(p);
  if (path == kScreenCapture) {
    // Recorded before the finish is scheduled, so that ScreenCapture and endProcess find the run
    // by its pid. The kernel counts nanoseconds, the record seconds: 2500000000 becomes 2.5.
    captureRuns.push_back(CaptureRun{p->pid, static_cast<double>(kernel.now()) / 1e9});
    captureRuns.back().underPostedFinger = bar.fingerIsDown(0);
  }
  std::string argText;
  for (const auto& a : args)
    argText += " " + a;
  transcript.add(name + " started (pid " + std::to_string(p->pid) + "):" + argText);
  // The scheduled call holds the process itself, so it is still there to look at even if it was
  // ended and taken off the list earlier.
  kernel.atWorld(kernel.now() + SecondsToNanos(runs), [this, p] {
    // Ended before its time: the tool's work is not done and no second exit is reported.
    if (!p->running) return;
    if (p->onExit) p->onExit(*p);
    // onExit has set the status by now, so it must run before this line reads it.
    endProcess(p, p->status, false);
  });
  return p;
}

// Ends a process once, whether its time ran out or it was stopped; a null or already ended one is
// ignored.
void World::endProcess(const SimProcessPtr& p, int status, bool signalled) {
  if (!p || !p->running) return;
  p->running = false;
  p->status = status;
  p->signalled = signalled;
  if (p->path == kScreenCapture)
    if (auto run = CaptureRunOf(*this, *p)) run->ended = static_cast<double>(kernel.now()) / 1e9;
  std::string name = BaseName(p->path);
  transcript.add(signalled ? name + " was terminated"
                           : name + " exited with status " + std::to_string(status));
  // Fired after the status and flags are set, so whoever waits on it finds the final values.
  kernel.fire(p->exited);
  processes.erase(std::remove(processes.begin(), processes.end(), p), processes.end());
}

// Apps that have terminated can still be in the list, so they are filtered out here and in
// processName: both agree on which processes are alive.
std::vector<ProcessID> World::processIDs() const {
  std::vector<ProcessID> pids{1};  // launchd
  for (const auto& a : apps)
    if (!a->terminated) pids.push_back(a->pid);
  for (const auto& p : processes)
    if (p->running) pids.push_back(p->pid);
  return pids;
}

// An app without an executable path goes by its own name. A pid that nothing alive has gives none.
std::optional<std::string> World::processName(ProcessID pid) const {
  if (pid == 1) return "launchd";
  for (const auto& a : apps)
    if (!a->terminated && a->pid == pid)
      return a->executablePath.empty() ? a->name : BaseName(a->executablePath);
  for (const auto& p : processes)
    if (p->running && p->pid == pid) return BaseName(p->path);
  return std::nullopt;
}

}  // namespace sim
