// The mirelo-sim command: runs the program on a simulated MacBook Pro built from a
// world file, drives it with a script, and writes the transcript, the program's log
// and the film strip. sim/main.cpp calls RunMireloSim; the tests call it in-process.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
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

// Runs the command with `program` as the simulated machine's program. Exit status: 0
// when the run went through (whatever the program's own exit status, which the
// transcript records); 2 for bad options or a malformed world or script (nothing runs);
// 1 when the outputs cannot be written.
int RunMireloSim(ProgramEntry program, const std::vector<std::string>& args, std::ostream& out,
                 std::ostream& err);

}  // namespace sim::scenario
