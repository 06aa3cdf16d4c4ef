#include "Machine.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/Application.h"
#include "platform/Process.h"
#include "world/SimProcess.h"

namespace sim {

namespace {
std::filesystem::path FreshHome() {
  static std::atomic<int> counter{0};
  auto base = std::filesystem::temp_directory_path() /
              ("mirelo-home-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
  std::filesystem::remove_all(base);
  std::filesystem::create_directories(base);
  return base;
}
}  // namespace

Machine::Machine(Options options) : program_(options.program) {
  if (!program_) throw std::invalid_argument("sim::Machine: the options name no program to run");
  home_ = options.home;
  if (home_.empty()) {
    home_ = FreshHome();
    ownsHome_ = true;
  }
  kernel_ = std::make_unique<Kernel>(options.seed);
  world_ = std::make_unique<World>(*kernel_, home_);
  kernel_->afterMainItem = [w = world_.get()] { w->bar.layoutIfNeeded(); };
  world_->transcript.add("seed " + std::to_string(options.seed));
  // A fresh machine: whatever an earlier machine left in the process is gone.
  NSApplication::shared().reset();
  RunProcessStartHooks();
}

Machine::~Machine() {
  kernel_->stop();
  kernel_->shutdown();
  // The program's objects go before the world they refer to.
  NSApplication::shared().reset();
  RunProcessStartHooks();
  world_.reset();
  kernel_.reset();
  if (ownsHome_) {
    std::error_code ec;
    std::filesystem::remove_all(home_, ec);
  }
}

void Machine::exitedWith(int status) {
  world_->program.exited = true;
  world_->program.exitStatus = status;
  world_->transcript.add("Mirelo exited with status " + std::to_string(status));
  kernel_->stop();
}

void Machine::launch(const std::vector<std::string>& arguments) {
  World& w = *world_;
  w.program.arguments.resize(1);
  w.program.arguments.insert(w.program.arguments.end(), arguments.begin(), arguments.end());
  std::string text;
  for (const auto& a : arguments)
    text += " " + a;
  w.transcript.add("Mirelo starts" + (text.empty() ? std::string() : ":" + text));
  NSApplication::shared().reset();
  RunProcessStartHooks();
  w.program.launched = true;
  w.program.exited = false;
  w.program.runLimit = kernel_->now();
  std::vector<std::string> argv = w.program.arguments;
  std::vector<char*> pointers;
  for (auto& a : argv)
    pointers.push_back(a.data());
  pointers.push_back(nullptr);
  try {
    program_(static_cast<int>(argv.size()), pointers.data());
  } catch (const ProcessExit& exit) {
    exitedWith(exit.status);
  }
}

void Machine::runUntil(double seconds) {
  if (kernel_->stopped()) return;
  Nanos until = SecondsToNanos(seconds);
  world_->program.runLimit = until;
  try {
    kernel_->runUntil(until);
  } catch (const ProcessExit& exit) {
    exitedWith(exit.status);
  }
}

void Machine::at(double seconds, std::function<void()> block) {
  kernel_->atMain(SecondsToNanos(seconds), std::move(block));
}

std::filesystem::path Machine::logPath() const {
  bool debug = world_->program.arguments.size() >= 2;
  return home_ / (debug ? "Library/Logs/Mirelo-debug.log" : "Library/Logs/Mirelo.log");
}

std::string Machine::log() const {
  std::ifstream in(logPath());
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::vector<std::string> Machine::logLines() const {
  std::vector<std::string> out;
  std::istringstream in(log());
  std::string line;
  while (std::getline(in, line)) {
    auto space = line.find(' ');
    out.push_back(space == std::string::npos ? line : line.substr(space + 1));
  }
  return out;
}

}  // namespace sim
