#include "Machine.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/Application.h"
#include "platform/Process.h"
#include "world/HostFolders.h"
#include "world/SimProcess.h"

namespace sim {

namespace {
std::filesystem::path FreshHome() {
  static std::atomic<int> counter{0};
  auto base = std::filesystem::temp_directory_path() /
              ("mirelo-home-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
  RemoveTree(base);
  MakeFoldersOrThrow(base);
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
  // A process stands ready before the program starts, for checks that use the
  // platform without launching; whatever an earlier machine's left is gone.
  startProcess({});
}

Machine::~Machine() {
  kernel_->stop();
  kernel_->shutdown();
  // The program's objects go before the world they refer to.
  endProcess();
  world_.reset();
  process_.reset();
  kernel_.reset();
  if (ownsHome_) {
    RemoveTree(home_);
  }
}

void Machine::startProcess(const std::vector<std::string>& arguments) {
  if (process_) endProcess();
  auto fresh = world_->makeProgramProcess(arguments);
  world_->setProgram(fresh.get());
  process_ = std::move(fresh);
  RunProcessStartHooks();
  markEarlierLogs();
}

void Machine::endProcess() {
  EndStandardOutput(*world_);
  process_->dropApplication();
  RunProcessStartHooks();
  process_->dropRegistrations();
}

void Machine::exitedWith(int status) {
  process_->exited = true;
  process_->exitStatus = status;
  EndStandardOutput(*world_);
  world_->transcript.add("Mirelo exited with status " + std::to_string(status));
  kernel_->stop();
}

void Machine::launch(const std::vector<std::string>& arguments) {
  std::string text;
  for (const auto& a : arguments)
    text += " " + a;
  world_->transcript.add("Mirelo starts" + (text.empty() ? std::string() : ":" + text));
  startProcess(arguments);
  process_->launched = true;
  // A launched application is a regular one (a Dock icon, a place among the
  // applications the user switches between) until it sets another policy.
  world_->programApp->policy = NSApplicationActivationPolicy::Regular;
  process_->runLimit = kernel_->now();
  std::vector<std::string> argv = process_->arguments;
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
  process_->runLimit = until;
  try {
    kernel_->runUntil(until);
  } catch (const ProcessExit& exit) {
    exitedWith(exit.status);
  } catch (const RunEndedInAlert& held) {
    world_->transcript.add("the run ended while Mirelo waited in the alert “" + held.message + "”");
    kernel_->stop();
  }
}

void Machine::at(double seconds, std::function<void()> block) {
  kernel_->atMain(SecondsToNanos(seconds), std::move(block));
}

// ---- the program's logs

std::filesystem::path Machine::logsFolder() const {
  return home_ / "Library/Logs";
}

void Machine::markEarlierLogs() {
  // Each file there is dated one second back: any write since gives it the time of
  // that write, so it differs from the date it was given here, however coarse the
  // file system's clock.
  earlierLogs_.clear();
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(logsFolder(), ec)) {
    if (!entry.is_regular_file(ec)) continue;
    auto when = std::filesystem::last_write_time(entry.path(), ec) - std::chrono::seconds(1);
    std::filesystem::last_write_time(entry.path(), when, ec);
    if (!ec) earlierLogs_[entry.path()] = when;
  }
}

std::vector<std::filesystem::path> Machine::logFiles() const {
  std::vector<std::filesystem::path> out;
  std::error_code ec;
  const auto folder = logsFolder();
  // Read often (the oracle sizes the log around every background result): listed with
  // one read of the folder, a link followed to see whether it names a file.
  for (const auto& entry : ListFolder(folder)) {
    auto path = folder / entry.name;
    if (entry.kind == FolderEntry::Kind::Link ? !std::filesystem::is_regular_file(path, ec)
                                              : entry.kind != FolderEntry::Kind::File)
      continue;
    auto earlier = earlierLogs_.find(path);
    if (earlier != earlierLogs_.end() &&
        std::filesystem::last_write_time(path, ec) == earlier->second)
      continue;
    out.push_back(std::move(path));
  }
  std::sort(out.begin(), out.end());
  return out;
}

std::filesystem::path Machine::logPath() const {
  auto files = logFiles();
  return files.empty() ? std::filesystem::path() : files.front();
}

std::string Machine::log() const {
  auto path = logPath();
  if (path.empty()) return "";
  std::ifstream in(path);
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
