// The program's own process on the simulated machine.
#include <cstdio>
#include <cstdlib>

#include "platform/Process.h"
#include "world/SimProcess.h"
#include "world/World.h"

using sim::World;

namespace {
std::vector<std::function<void()>>& Hooks() {
  static std::vector<std::function<void()>> hooks;
  return hooks;
}
}  // namespace

bool OnProcessStart(std::function<void()> reset) {
  Hooks().push_back(std::move(reset));
  return true;
}

void sim::RunProcessStartHooks() {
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

void ExitProcess(int status) {
  World& world = World::current();
  if (!world.kernel.isMainThread()) {
    std::fprintf(stderr, "mirelo: the process was ended from a background thread\n");
    std::abort();
  }
  throw sim::ProcessExit{status};
}
