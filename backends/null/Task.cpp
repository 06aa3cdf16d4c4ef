// Child processes on the null machine: no tool can be launched and no process exists.
#include "platform/Task.h"

struct NSTask::State {};

NSTask::NSTask() = default;
NSTask::~NSTask() = default;

bool NSTask::launch(std::string*) {
  return false;
}

void NSTask::waitUntilExit() {}

void NSTask::terminate() {}

bool NSTask::isRunning() const {
  return false;
}

int NSTask::terminationStatus() const {
  return 0;
}

NSTaskTerminationReason NSTask::terminationReason() const {
  return NSTaskTerminationReason::Exit;
}

ProcessID NSTask::processIdentifier() const {
  return 0;
}

std::vector<ProcessID> ProcListAllPids() {
  return {};
}

std::optional<std::string> ProcName(ProcessID) {
  return std::nullopt;
}
