// Child processes launched by path, and the system's process list.
#include <algorithm>

#include "platform/Dispatch.h"
#include "platform/Task.h"
#include "world/World.h"

using sim::World;

// `process` is null until a launch succeeds and stays set after the exit, so the status and pid
// can still be read.
struct NSTask::State {
  sim::SimProcessPtr process;
};

NSTask::NSTask() : state_(std::make_shared<State>()) {}
NSTask::~NSTask() = default;

// One successful launch per task: if startProcess returns null, the state stays empty and launch
// may be called again. `error` may be null.
bool NSTask::launch(std::string* error) {
  if (state_->process) {
    if (error) *error = "The task was already launched.";
    return false;
  }
  state_->process = World::current().startProcess(launchPath, arguments, error);
  return static_cast<bool>(state_->process);
}

void NSTask::waitUntilExit() {
  if (!state_->process) return;
  World::current().kernel.wait(state_->process->exited);
}

// Does nothing before launch or after the exit, so a finished process is not ended twice.
void NSTask::terminate() {
  auto& p = state_->process;
  if (!p || !p->running) return;
  World::current().endProcess(p, 15, true);
}

bool NSTask::isRunning() const { return state_->process && state_->process->running; }

// Also 0 while the process runs or before launch, so 0 alone does not prove success.
int NSTask::terminationStatus() const {
  return state_->process && !state_->process->running ? state_->process->status : 0;
}

// Exit is also the answer before launch.
NSTaskTerminationReason NSTask::terminationReason() const {
  return state_->process && state_->process->signalled ? NSTaskTerminationReason::UncaughtSignal
                                                       : NSTaskTerminationReason::Exit;
}

ProcessID NSTask::processIdentifier() const {
  return state_->process ? state_->process->pid : 0;
}

namespace {
// "/usr/bin/tool" gives "tool"; a path ending in a slash gives an empty string.
std::string BaseName(const std::string& path) {
  auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}
}  // namespace

std::vector<ProcessID> ProcListAllPids() {
  World& w = World::current();
  std::vector<ProcessID> pids{1};  // launchd
  for (const auto& a : w.apps)
    if (!a->terminated) pids.push_back(a->pid);
  for (const auto& p : w.processes)
    if (p->running) pids.push_back(p->pid);
  return pids;
}

// Applies the same tests for live processes as ProcListAllPids, so a listed pid that has since
// ended gives nullopt.
std::optional<std::string> ProcName(ProcessID pid) {
  World& w = World::current();
  if (pid == 1) return "launchd";
  for (const auto& a : w.apps)
    if (!a->terminated && a->pid == pid)
      return a->executablePath.empty() ? a->name : BaseName(a->executablePath);
  for (const auto& p : w.processes)
    if (p->running && p->pid == pid) return BaseName(p->path);
  return std::nullopt;
}
