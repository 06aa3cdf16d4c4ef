// The mirelo-sim command: runs the program on a simulated MacBook Pro built from a
// world file, drives it with a script, and writes the transcript, the program's log
// and the film strip. sim/main.cpp calls RunMireloSim; the tests call it in-process.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Machine.h"

namespace sim::scenario {

struct SimOptions {
  std::optional<std::string> world;           // --world FILE (none: the built-in MacBook Pro)
  std::optional<std::string> script;          // --script FILE
  std::string out = "mirelo-out";             // --out DIR
  std::optional<std::string> home;            // --home DIR (none: DefaultHome())
  std::optional<double> until;                // --until SECONDS
  std::uint64_t seed = 1;                     // --seed N
  std::optional<double> framesEvery;          // --frames-every SECONDS
  PictureOf framesOf = PictureOf::Bar;        // --frames-of bar|screen|both
  bool showPanels = false;                    // --show-panels
  std::optional<std::string> film;            // --film FILE.gif
  PictureOf filmOf = PictureOf::Bar;          // --film-of bar|screen|both
  double filmRate = 30;                       // --film-rate FRAMES-PER-SECOND
  bool check = false;                         // --check
  std::optional<std::uint64_t> soakSeed;      // --soak-seed N
  bool help = false;                          // --help
  std::vector<std::string> programArguments;  // everything after --
};

// Reads the command's arguments (without the command's own name). None, with the
// reason in `error`, when they are wrong.
std::optional<SimOptions> ParseSimOptions(const std::vector<std::string>& args, std::string* error);
std::string SimUsage();

// The simulated home kept between runs: mirelo-sim/home in the user's data folder
// ($XDG_DATA_HOME, else ~/.local/share).
std::filesystem::path DefaultHome();

// What watches a run from outside the simulator, for --check and --soak-seed: made
// once the world is set up, before the program starts, and asked at the end what it
// found: a line naming a broken promise, or nothing when every one was kept.
class RunWatcher {
 public:
  virtual ~RunWatcher() = default;
  virtual std::optional<std::string> verdict() = 0;
};
using RunWatcherFactory = std::function<std::unique_ptr<RunWatcher>(Machine&)>;

// Runs the command with `program` as the simulated machine's program; `watch` makes
// the watcher of checked runs (without one, --check and --soak-seed are refused).
// Exit status: 0 when the run went through (whatever the program's own exit status,
// which the transcript records); 2 for bad options or a malformed world or script
// (nothing runs); 1 when the outputs cannot be written; 3 when a checked run broke a
// promise.
int RunMireloSim(ProgramEntry program, const std::vector<std::string>& args, std::ostream& out,
                 std::ostream& err, const RunWatcherFactory& watch = nullptr);

}  // namespace sim::scenario
