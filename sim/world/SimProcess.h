// How the simulator runs the program's process inside the host process.
#pragma once

#include <string>

namespace sim {

class World;

// Thrown by ExitProcess on the main thread and caught where the machine runs the
// program: the simulated process ends there, and no program code after the call runs.
struct ProcessExit {
  int status = 0;
};

// Thrown on the main thread when the machine's run reaches its end while the program
// waits in an alert held open: the run ends there (the machine runs no further, as
// after the program's exit) and no program code after the wait runs.
struct RunEndedInAlert {
  std::string message;  // the alert's
};

// Puts every process-wide value of the program back to its start (a new process).
void RunProcessStartHooks();

// The process's standard output ends: a last line without a line break goes to the
// transcript as the ended ones did. Nothing happens when there is none.
void EndStandardOutput(World& world);

}  // namespace sim
