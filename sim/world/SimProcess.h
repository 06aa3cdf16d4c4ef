// How the simulator runs the program's process inside the host process.
#pragma once

namespace sim {

// Thrown by ExitProcess on the main thread and caught where the machine runs the
// program: the simulated process ends there, and no program code after the call runs.
struct ProcessExit {
  int status = 0;
};

// Puts every process-wide value of the program back to its start (a new process).
void RunProcessStartHooks();

}  // namespace sim
