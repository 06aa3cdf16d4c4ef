// Child processes of the simulated machine: the tools the program runs.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "world/World.h"

namespace sim {

namespace {

std::string BaseName(const std::string& path) {
  auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes, bool* ok) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) {
    *ok = false;
    return;
  }
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  *ok = static_cast<bool>(out);
}

}  // namespace

SimProcessPtr World::startProcess(const std::string& path, const std::vector<std::string>& args,
                                  std::string* error) {
  auto p = std::make_shared<SimProcess>();
  p->path = path;
  p->arguments = args;
  p->exited = std::make_shared<Signal>();
  double runs = costs.toolRun;
  const std::string name = BaseName(path);

  if (path == "/usr/sbin/screencapture") {
    runs = costs.capture;
    p->onExit = [this](SimProcess& proc) {
      // "-b" captures the Touch Bar; the last argument is the file.
      bool touchBar =
          std::find(proc.arguments.begin(), proc.arguments.end(), "-b") != proc.arguments.end();
      if (!touchBar || proc.arguments.empty() || proc.arguments.back().rfind("-", 0) == 0) {
        proc.status = 1;
        return;
      }
      auto pic = picture();
      auto png = pic ? pic->pngRepresentation() : std::nullopt;
      bool ok = false;
      if (png) WriteFile(proc.arguments.back(), *png, &ok);
      proc.status = ok ? 0 : 1;
      if (ok) transcript.add("screencapture wrote " + proc.arguments.back());
    };
  } else if (path == "/usr/bin/defaults") {
    p->onExit = [this](SimProcess& proc) {
      const auto& a = proc.arguments;
      proc.status = 1;
      if (a.size() >= 3 && a[0] == "read") {
        auto& prefs = preferences[a[1]];
        proc.status = prefs.count(a[2]) ? 0 : 1;
      } else if (a.size() >= 3 && a[0] == "delete") {
        proc.status = preferences[a[1]].erase(a[2]) ? 0 : 1;
      } else if (a.size() >= 4 && a[0] == "write") {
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
        preferences[a[1]][a[2]] = v;
        transcript.add("defaults: " + a[1] + " " + a[2] + " = " + a.back());
        proc.status = 0;
      }
    };
  } else if (path == "/usr/bin/killall") {
    p->onExit = [this](SimProcess& proc) {
      proc.status = 1;
      for (const auto& target : proc.arguments) {
        if (target.rfind("-", 0) == 0) continue;
        if (target == "ControlStrip" && controlStrip) {
          controlStrip->pid = nextPid++;
          controlStrip->handle.reset();
          bar.controlStripRestarted();
          auto mode = CFPreferencesValue("com.apple.touchbar.agent", "PresentationModeGlobal");
          if (mode && mode->string()) bar.mode = ParsePresentationMode(*mode->string());
          rebuildControlStrip();
          proc.status = 0;
          continue;
        }
        for (auto& app : apps)
          if (!app->terminated && app != programApp && BaseName(app->executablePath) == target) {
            quit(app);
            proc.status = 0;
          }
      }
    };
  } else if (path == "/usr/bin/true") {
    p->onExit = [](SimProcess& proc) { proc.status = 0; };
  } else if (path == "/usr/bin/false") {
    p->onExit = [](SimProcess& proc) { proc.status = 1; };
  } else if (path == "/bin/sleep") {
    runs = args.empty() ? 0 : std::atof(args[0].c_str());
    p->onExit = [](SimProcess& proc) { proc.status = 0; };
  } else {
    if (error) *error = "The file “" + name + "” doesn’t exist.";
    transcript.add("could not launch " + path);
    return nullptr;
  }

  p->pid = nextPid++;
  processes.push_back(p);
  std::string argText;
  for (const auto& a : args)
    argText += " " + a;
  transcript.add(name + " started (pid " + std::to_string(p->pid) + "):" + argText);
  kernel.atWorld(kernel.now() + SecondsToNanos(runs), [this, p] {
    if (!p->running) return;
    if (p->onExit) p->onExit(*p);
    endProcess(p, p->status, false);
  });
  return p;
}

void World::endProcess(const SimProcessPtr& p, int status, bool signalled) {
  if (!p || !p->running) return;
  p->running = false;
  p->status = status;
  p->signalled = signalled;
  std::string name = BaseName(p->path);
  transcript.add(signalled ? name + " was terminated"
                           : name + " exited with status " + std::to_string(status));
  kernel.fire(p->exited);
  processes.erase(std::remove(processes.begin(), processes.end(), p), processes.end());
}

std::vector<ProcessID> World::processIDs() const {
  std::vector<ProcessID> pids{1};  // launchd
  for (const auto& a : apps)
    if (!a->terminated) pids.push_back(a->pid);
  for (const auto& p : processes)
    if (p->running) pids.push_back(p->pid);
  return pids;
}

std::optional<std::string> World::processName(ProcessID pid) const {
  if (pid == 1) return "launchd";
  for (const auto& a : apps)
    if (!a->terminated && a->pid == pid)
      return a->executablePath.empty() ? a->name : BaseName(a->executablePath);
  for (const auto& p : processes)
    if (p->running && p->pid == pid) return BaseName(p->path);
  return std::nullopt;
}

std::optional<PlistValue> World::CFPreferencesValue(const std::string& app,
                                                    const std::string& key) const {
  auto a = preferences.find(app);
  if (a == preferences.end()) return std::nullopt;
  auto it = a->second.find(key);
  if (it == a->second.end()) return std::nullopt;
  return it->second;
}

}  // namespace sim
