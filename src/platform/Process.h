// The program's own process: its arguments, environment, identity and folders.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// A process identifier (32 bits, as on the platform).
using ProcessID = std::int32_t;

// The program's entry, defined by the program and called by the backend's launcher
// with the process arguments (the program path first).
extern "C" int ProgramMain(int argc, char** argv);

// The process arguments, the program path first ([NSProcessInfo arguments]).
std::vector<std::string> ProcessArguments();
// An environment variable of the process, absent when unset.
std::optional<std::string> ProcessEnvironment(const std::string& name);
// This process's identifier.
ProcessID ProcessIdentifier();
// The user's home folder and temporary folder, as absolute paths without a trailing slash.
std::string NSHomeDirectory();
std::string NSTemporaryDirectory();
// The location of the program's own application bundle.
std::string MainBundlePath();

// The process's standard output: text written as it comes (the platform buffers it as
// it buffers any standard output), and whatever is buffered handed on now.
void WriteStandardOutput(const std::string& text);
void FlushStandardOutput();

// Ends the process at once with an exit status; nothing after the call runs.
[[noreturn]] void ExitProcess(int status);

// Registers a block that puts process-wide state back to its start values. The backend
// runs every registered block when a new process of the program starts (the simulator
// starts several in one host process); on a real system that is at program start only.
// Returns true so it can initialise a static flag.
bool OnProcessStart(std::function<void()> reset);
