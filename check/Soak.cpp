/*
 * Turns a seed into a generated world and script, plays them on a machine of their own and returns
 * what the oracle found, with the run's counts. The script is parsed against the world, so the
 * world comes first, and it is applied before the launch. A broken invariant stops the kernel
 * here. The watcher for runs driven elsewhere takes a film frame at that moment instead, and gives
 * its verdict as text.
 */
#include "check/Soak.h"

#include <nlohmann/json.hpp>

#include "Machine.h"
#include "platform/Process.h"
#include "scenario/ScriptFile.h"
#include "scenario/WorldFile.h"
#include "soak/Session.h"
#include "world/HostFolders.h"

namespace check {

SessionResult RunSoakSession(std::uint64_t seed, const sim::soak::SessionOptions& options,
                             const std::filesystem::path& homes, const SoakRunOptions& run) {
  const sim::soak::Session session = sim::soak::GenerateSession(seed, options);
  const sim::scenario::WorldSpec world = sim::scenario::ParseWorld(session.world, "world.json");
  const sim::scenario::Script script =
      sim::scenario::ParseScript(session.script, "script.json", world);

  SessionResult result;
  result.seed = seed;
  // A fresh home, as mirelo-sim's replay starts from.
  std::filesystem::path home;
  if (!homes.empty()) {
    home = homes / ("seed-" + std::to_string(seed));
    sim::RemoveTree(home);
  }
  // Declared before the machine, so destroyed after it: the folder goes once the machine and the
  // oracle are gone, also when a step throws.
  struct RemovedAfter {
    std::filesystem::path folder;
    ~RemovedAfter() { sim::RemoveTree(folder); }
  } removed{home};
  sim::Machine machine(sim::Machine::Options{seed, home, &ProgramMain});
  sim::scenario::ApplyWorld(world, machine);
  machine.world().capturesInMemory = run.capturesInMemory;
  SessionOracle oracle(machine);
  // Nothing after the first broken invariant would be believed: stop there.
  oracle.onViolation = [&machine](const Violation&) { machine.kernel().stop(); };
  machine.launch({});
  sim::scenario::ScriptRun scripted{machine, machine.world(), {}};
  sim::scenario::ScheduleScript(script, scripted);
  machine.runUntil(session.until);
  result.broken = oracle.finish();
  result.virtualSeconds = machine.now();
  result.mainItems = machine.kernel().itemsRun();
  if (run.keepOutputs) {
    result.transcript = machine.transcript().text();
    result.log = machine.log();
  }
  // Everything the session is judged by has been taken: what the program's background
  // jobs would do past its end is not run.
  machine.kernel().shutdownDrain = 0;
  return result;
}

OracleWatcher::OracleWatcher(sim::Machine& machine) : machine_(machine), oracle_(machine) {
  // The callback holds this object's address, so a watcher has to stay where it was built;
  // WatchWithOracle builds it on the heap.
  oracle_.onViolation = [this](const Violation& v) {
    machine_.world().takeFilmFrame(v.invariant + " broken");
  };
}

std::optional<std::string> OracleWatcher::verdict() {
  auto broken = oracle_.finish();
  if (!broken) return std::nullopt;
  return broken->describe();
}

std::unique_ptr<sim::scenario::RunWatcher> WatchWithOracle(sim::Machine& machine) {
  return std::make_unique<OracleWatcher>(machine);
}

}  // namespace check
