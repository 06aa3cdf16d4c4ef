// The program's process on the null machine: no arguments, no environment, no folders.
#include "platform/Process.h"

#include <cstdlib>

std::vector<std::string> ProcessArguments() {
  return {};
}

std::optional<std::string> ProcessEnvironment(const std::string&) {
  return std::nullopt;
}

ProcessID ProcessIdentifier() {
  return 0;
}

std::string NSHomeDirectory() {
  return {};
}

std::string NSTemporaryDirectory() {
  return {};
}

std::string MainBundlePath() {
  return {};
}

// Nothing is attached to take the output: it is dropped.
void WriteStandardOutput(const std::string&) {}

void FlushStandardOutput() {}

void ExitProcess(int status) {
  std::exit(status);
}

// Nothing is kept: the null machine starts the program once, in a process of its own.
bool OnProcessStart(std::function<void()>) {
  return true;
}
