// mirelo-sim: runs Mirelo on the simulated MacBook Pro (see mirelo-sim --help).
#include <iostream>
#include <string>
#include <vector>

#include "scenario/MireloSim.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return sim::scenario::RunMireloSim(args, std::cout, std::cerr);
}
