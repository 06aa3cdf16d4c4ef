// mirelo-sim: runs Mirelo on the simulated MacBook Pro (see mirelo-sim --help). The
// command is where the program and the simulator meet: it hands the program's entry to
// the machine, and Mirelo's oracle to the runs it checks.
#include <iostream>
#include <string>
#include <vector>

#include "check/Soak.h"
#include "platform/Process.h"
#include "scenario/MireloSim.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return sim::scenario::RunMireloSim(ProgramMain, args, std::cout, std::cerr,
                                     check::WatchWithOracle);
}
