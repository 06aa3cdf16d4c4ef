// One seeded session of the soak, run on a fresh simulated MacBook Pro with Mirelo's
// oracle watching it: the session generator's world and script (sim/soak/), the
// invariants after every main-thread item and the promises at the end. mirelo-sim
// replays a session the same way (--soak-seed), with its outputs.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "check/Invariants.h"
#include "check/Promises.h"
#include "scenario/MireloSim.h"
#include "soak/SessionOptions.h"

namespace check {

struct SessionResult {
  std::uint64_t seed = 0;
  // The first broken invariant or promise; none when the session kept every one.
  std::optional<Violation> broken;
  // Virtual seconds the session ran, and the main-thread items the machine ran.
  double virtualSeconds = 0;
  std::uint64_t mainItems = 0;
  // The machine's transcript and Mirelo's log, when asked for.
  std::string transcript, log;
};

// How a session runs, beyond what its seed makes.
struct SoakRunOptions {
  // The capture tool keeps its pictures in memory (sim::World::capturesInMemory): the
  // program reads the same pixels as from the PNG files a replay writes.
  bool capturesInMemory = true;
  // Keep the transcript and the log in the result.
  bool keepOutputs = false;
};

// Runs the session of a seed in a fresh home folder of its own, made in `homes` (a
// temporary folder when empty) and removed after.
SessionResult RunSoakSession(std::uint64_t seed, const sim::soak::SessionOptions& options = {},
                             const std::filesystem::path& homes = {},
                             const SoakRunOptions& run = {});

// The watcher mirelo-sim runs with --check and --soak-seed: Mirelo's oracle, and a
// picture of the bar at the moment the first invariant breaks.
class OracleWatcher : public sim::scenario::RunWatcher {
 public:
  explicit OracleWatcher(sim::Machine& machine);
  std::optional<std::string> verdict() override;

 private:
  sim::Machine& machine_;
  SessionOracle oracle_;
};

// What mirelo-sim is handed to check its runs.
std::unique_ptr<sim::scenario::RunWatcher> WatchWithOracle(sim::Machine& machine);

}  // namespace check
