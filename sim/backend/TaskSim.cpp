// Child processes launched by path, and the system's process list.
#include <algorithm>

#include "platform/Dispatch.h"
#include "platform/Task.h"
#include "world/World.h"

using sim::World;

// Runs child processes as processes of the simulated World. A task holds at most one: launch()
// puts it in the State and the other methods read it there, answering not running, status 0,
// normal exit and pid 0 while there is none. The process list functions ask the World directly.
struct NSTask::State {
  sim::SimProcessPtr process;
};

NSTask::NSTask() : state_(std::make_shared<State>()) {}
NSTask::~NSTask() = default;

bool NSTask::launch(std::string* error) {
  if (state_->process) {
    if (error) *error = "The task was already launched.";
    return false;
  }
  // A failed start leaves the pointer empty, so launch() may be tried again.
  state_->process = World::current().startProcess(launchPath, arguments, error);
  return static_cast<bool>(state_->process);
}

void NSTask::waitUntilExit() {
  if (!state_->process) return;
  // Waits through the simulated kernel, not the host system.
  World::current().kernel.wait(state_->process->exited);
}

void NSTask::terminate() {
  auto& p = state_->process;
  if (!p || !p->running) return;
  World::current().endProcess(p, 15, true);
}

bool NSTask::isRunning() const {
  return state_->process && state_->process->running;
}

int NSTask::terminationStatus() const {
  // 0 also stands for a process that is still running, so check isRunning() before reading it as
  // success.
  return state_->process && !state_->process->running ? state_->process->status : 0;
}

NSTaskTerminationReason NSTask::terminationReason() const {
  return state_->process && state_->process->signalled ? NSTaskTerminationReason::UncaughtSignal
                                                       : NSTaskTerminationReason::Exit;
}

ProcessID NSTask::processIdentifier() const {
  return state_->process ? state_->process->pid : 0;
}

std::vector<ProcessID> ProcListAllPids() {
  return World::current().processIDs();
}

std::optional<std::string> ProcName(ProcessID pid) {
  return World::current().processName(pid);
}
