// A simulated MacBook Pro with Mirelo on it: the kernel, the world and the program's
// process, for the mirelo-sim command and the tests. The program comes in as its entry
// point, so the simulator itself never refers to the program. The machine owns the
// process object; each start of the program gets a fresh one, and so does a new machine.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "backend/SimBackend.h"
#include "kernel/Kernel.h"
#include "platform/Process.h"
#include "world/ProgramProcess.h"
#include "world/World.h"

namespace sim {

// A process entry: the program's `ProgramMain`, or a test's own.
using ProgramEntry = int (*)(int argc, char** argv);

class Machine {
 public:
  struct Options {
    std::uint64_t seed = 1;
    // The simulated home folder; empty: a fresh temporary folder, removed at the end.
    std::filesystem::path home;
    // What launch() runs as the program's process; required.
    ProgramEntry program = nullptr;

    // Options that run `program`, the others as they come.
    static Options running(ProgramEntry program) {
      Options options;
      options.program = program;
      return options;
    }
  };

  // A machine that runs Mirelo. Being inline, this hands Mirelo's entry over from the
  // caller's own code (a test, a benchmark), never from the simulator's library.
  Machine() : Machine(Options::running(&ProgramMain)) {}
  // Throws std::invalid_argument when the options name no program.
  explicit Machine(Options options);
  ~Machine();
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  Kernel& kernel() { return *kernel_; }
  World& world() { return *world_; }
  // The program's process: the one started last, or the one that stands ready before
  // the first start.
  ProgramProcess& process() { return *process_; }

  // Starts the program with these arguments after the program path, in a new process
  // (the process entry runs, and everything due at this moment); the machine then runs
  // with runUntil / runFor.
  void launch(const std::vector<std::string>& arguments = {});
  // Runs the machine until a virtual time (seconds since the start) or for a while.
  void runUntil(double seconds);
  void runFor(double seconds) { runUntil(now() + seconds); }
  // Runs a block on the main thread at a virtual time (scripted input, checks).
  void at(double seconds, std::function<void()> block);

  double now() const { return static_cast<double>(kernel_->now()) / 1e9; }
  bool exited() const { return process_->exited; }
  int exitStatus() const { return process_->exitStatus; }

  // The files the program's process wrote in the home's Library/Logs, by name.
  std::vector<std::filesystem::path> logFiles() const;
  // The first of them (empty when it wrote none), and its contents ("" when none).
  std::filesystem::path logPath() const;
  std::string log() const;
  // The log's messages without their time stamps.
  std::vector<std::string> logLines() const;
  const Transcript& transcript() const { return world_->transcript; }

 private:
  void exitedWith(int status);
  // A new process of the program replaces the current one, which ends first. The
  // program's registered resets run at both ends.
  void startProcess(const std::vector<std::string>& arguments);
  void endProcess();
  // Marks the log files there before the process starts, so that the ones it writes
  // can be told apart (see logFiles).
  void markEarlierLogs();
  std::filesystem::path logsFolder() const;

  // Registered for the machine's whole life: it outlives the world and the program.
  SimBackend backend_;
  ProgramEntry program_;
  std::filesystem::path home_;
  bool ownsHome_ = false;
  std::unique_ptr<Kernel> kernel_;
  std::unique_ptr<World> world_;
  std::unique_ptr<ProgramProcess> process_;
  // Log files there before the process started, with the modification time they were
  // given then.
  std::map<std::filesystem::path, std::filesystem::file_time_type> earlierLogs_;
};

}  // namespace sim
