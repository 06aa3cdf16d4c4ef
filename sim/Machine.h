// A simulated MacBook Pro with Mirelo on it: the kernel, the world and the program's
// process, for the mirelo-sim command and the tests.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kernel/Kernel.h"
#include "world/World.h"

namespace sim {

class Machine {
 public:
  struct Options {
    std::uint64_t seed = 1;
    // The simulated home folder; empty: a fresh temporary folder, removed at the end.
    std::filesystem::path home;
  };

  Machine() : Machine(Options{}) {}
  explicit Machine(Options options);
  ~Machine();
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  Kernel& kernel() { return *kernel_; }
  World& world() { return *world_; }

  // Starts the program with these arguments after the program path (the process
  // entry runs, and everything due at this moment); the machine then runs with
  // runUntil / runFor.
  void launch(const std::vector<std::string>& arguments = {});
  // Runs the machine until a virtual time (seconds since the start) or for a while.
  void runUntil(double seconds);
  void runFor(double seconds) { runUntil(now() + seconds); }
  // Runs a block on the main thread at a virtual time (scripted input, checks).
  void at(double seconds, std::function<void()> block);

  double now() const { return static_cast<double>(kernel_->now()) / 1e9; }
  bool exited() const { return world_->program.exited; }
  int exitStatus() const { return world_->program.exitStatus; }

  // The program's log file in the home folder, and its contents ("" when none).
  std::filesystem::path logPath() const;
  std::string log() const;
  // The log's messages without their time stamps.
  std::vector<std::string> logLines() const;
  const Transcript& transcript() const { return world_->transcript; }

 private:
  void exitedWith(int status);

  std::filesystem::path home_;
  bool ownsHome_ = false;
  std::unique_ptr<Kernel> kernel_;
  std::unique_ptr<World> world_;
};

}  // namespace sim
