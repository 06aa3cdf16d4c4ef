// Child processes: tools launched by path with arguments (no shell), and the
// system's list of processes.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Process.h"

enum class NSTaskTerminationReason { Exit = 1, UncaughtSignal = 2 };

class NSTask {
 public:
  NSTask();
  ~NSTask();
  NSTask(const NSTask&) = delete;
  NSTask& operator=(const NSTask&) = delete;

  std::string launchPath;
  std::vector<std::string> arguments;

  // Starts the process; false, with the reason in `error`, when it cannot be launched.
  bool launch(std::string* error = nullptr);
  // Blocks until the process has exited (this takes time).
  void waitUntilExit();
  // Asks the process to end (a termination signal).
  void terminate();
  bool isRunning() const;
  // Valid once the process has exited.
  int terminationStatus() const;
  NSTaskTerminationReason terminationReason() const;
  ProcessID processIdentifier() const;

  struct State;

 private:
  std::shared_ptr<State> state_;
};

// Every process id of the system (proc_listallpids).
std::vector<ProcessID> ProcListAllPids();
// A process's name (proc_name), none when there is no such process.
std::optional<std::string> ProcName(ProcessID pid);
