// The program's own process on the simulated machine.
#include <cstdio>
#include <cstdlib>

#include "platform/Process.h"
#include "world/SimProcess.h"
#include "world/World.h"

using sim::World;

namespace {
// Gives the program its own process: arguments, environment, pid, folders, output and exit, mostly
// from the current World's program record. The start hooks are the exception: they sit in one
// static list for the whole host process and run in the order they were registered. Output is kept
// byte for byte while its finished lines go to the transcript, and sim::EndStandardOutput adds a
// last line that had no line break.
std::vector<std::function<void()>>& Hooks() {
  // Built on first use, so OnProcessStart also works from static initializers, whatever order they
  // run in.
  static std::vector<std::function<void()>> hooks;
  return hooks;
}
}  // namespace

bool OnProcessStart(std::function<void()> reset) {
  Hooks().push_back(std::move(reset));
  // The constant result lets a variable's initializer do the registering.
  return true;
}

void sim::RunProcessStartHooks() {
  // A hook must not register another one, since growing the list would invalidate this loop.
  for (auto& hook : Hooks())
    hook();
}

std::vector<std::string> ProcessArguments() {
  return World::current().program().arguments;
}

std::optional<std::string> ProcessEnvironment(const std::string& name) {
  const auto& env = World::current().program().environment;
  auto it = env.find(name);
  if (it == env.end()) return std::nullopt;
  return it->second;
}

ProcessID ProcessIdentifier() {
  return World::current().program().pid;
}

std::string NSHomeDirectory() {
  return World::current().home.string();
}

std::string NSTemporaryDirectory() {
  return (World::current().home / "tmp").string();
}

std::string MainBundlePath() {
  return World::current().program().bundlePath;
}

// Every byte is kept as written; each line goes to the transcript when its line break
// is written, whatever the platform's buffering would have held back.
void WriteStandardOutput(const std::string& text) {
  World& world = World::current();
  sim::ProgramProcess& process = world.program();
  process.standardOutput += text;
  std::size_t from = 0;
  for (std::size_t end = text.find('\n'); end != std::string::npos;
       from = end + 1, end = text.find('\n', from)) {
    // Writing "ab" and then "c\nd" logs "stdout: abc" and leaves "d" as the unended line.
    world.transcript.add("stdout: " + process.unendedLine + text.substr(from, end - from));
    process.unendedLine.clear();
  }
  process.unendedLine += text.substr(from);
}

void FlushStandardOutput() {
  sim::ProgramProcess& process = World::current().program();
  // Marks how much of the output is flushed as a length; bytes written later lie beyond it.
  process.standardOutputFlushed = process.standardOutput.size();
}

void sim::EndStandardOutput(World& world) {
  sim::ProgramProcess& process = world.program();
  if (process.unendedLine.empty()) return;
  world.transcript.add("stdout: " + process.unendedLine);
  process.unendedLine.clear();
}

void ExitProcess(int status) {
  World& world = World::current();
  if (!world.kernel.isMainThread()) {
    std::fprintf(stderr, "mirelo: the process was ended from a background thread\n");
    std::abort();
  }
  // Leaves by exception, so destructors on the way run; code in between must let sim::ProcessExit
  // pass.
  throw sim::ProcessExit{status};
}
