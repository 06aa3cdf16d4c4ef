// mirelo-soak: runs many seeded sessions of Mirelo on simulated MacBook Pros, on all
// cores in separate processes, each checked by Mirelo's oracle; prints a progress line,
// a summary, and for every broken promise its seed, what was broken and the mirelo-sim
// command that replays it with its world, script, transcript and film strip.
#include <malloc.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "check/Soak.h"

namespace {

using Clock = std::chrono::steady_clock;

// A worker that reports nothing for this long (real seconds) on one session is stopped
// and its session counted as hung.
constexpr double kHungAfter = 120;

struct Options {
  std::uint64_t seeds = 1000;
  std::uint64_t first = 1;
  unsigned jobs = 0;  // 0: one per core
  double seconds = 60;
  std::string out = "soak-out";
  std::uint64_t stopAfter = 0;  // 0: never
  bool help = false;
};

const char* const kUsage =
    "usage: mirelo-soak [options]\n"
    "\n"
    "Runs seeded sessions of Mirelo on simulated MacBook Pros: from each seed a random\n"
    "machine and a random timeline of what a user and the machine do, checked by Mirelo's\n"
    "invariants after every step and its promises at the end.\n"
    "\n"
    "  --seeds N        how many sessions (default 1000)\n"
    "  --first S        the first seed (default 1): seeds S to S + N - 1\n"
    "  --jobs J         worker processes (default: one per core)\n"
    "  --seconds T      virtual seconds each session lasts (default 60)\n"
    "  --out DIR        where the printed replay commands write (default soak-out)\n"
    "  --stop-after K   stop once K sessions have failed\n"
    "  --help           this text\n"
    "\n"
    "Exit status: 0 when every session kept every promise, 1 when one did not, 2 for bad\n"
    "options.\n";

std::optional<std::uint64_t> Whole(const std::string& text) {
  if (text.empty() || text.size() > 19 || text.find_first_not_of("0123456789") != std::string::npos)
    return std::nullopt;
  return std::strtoull(text.c_str(), nullptr, 10);
}

std::optional<Options> Parse(int argc, char** argv, std::string* error) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    std::string name = argv[i], value;
    if (name == "--help" || name == "-h") {
      o.help = true;
      continue;
    }
    if (auto eq = name.find('='); eq != std::string::npos) {
      value = name.substr(eq + 1);
      name = name.substr(0, eq);
    } else if (i + 1 < argc) {
      value = argv[++i];
    }
    auto whole = Whole(value);
    if (name == "--out") {
      if (value.empty()) return *error = "--out needs a folder", std::nullopt;
      o.out = value;
    } else if (name == "--seconds") {
      char* end = nullptr;
      o.seconds = std::strtod(value.c_str(), &end);
      if (value.empty() || *end || !(o.seconds >= 5) || o.seconds > 1e6)
        return *error = "--seconds takes a number of seconds from 5 to 1000000", std::nullopt;
    } else if (!whole) {
      return *error = name.rfind("--", 0) == 0 ? name + " takes a whole number"
                                               : "unexpected argument " + name,
             std::nullopt;
    } else if (name == "--seeds" && *whole > 0) {
      o.seeds = *whole;
    } else if (name == "--first") {
      o.first = *whole;
    } else if (name == "--jobs" && *whole > 0 && *whole <= 256) {
      o.jobs = static_cast<unsigned>(*whole);
    } else if (name == "--stop-after" && *whole > 0) {
      o.stopAfter = *whole;
    } else {
      return *error = "unknown option or value out of range: " + name, std::nullopt;
    }
  }
  return o;
}

// One line of a worker's report: "start SEED", or "done SEED SECONDS" with, for a
// broken promise, its name, time and what was seen, tab-separated.
std::string OneLine(std::string text) {
  std::replace(text.begin(), text.end(), '\n', ' ');
  std::replace(text.begin(), text.end(), '\t', ' ');
  return text;
}

void WriteAll(int fd, const std::string& text) {
  for (std::size_t done = 0; done < text.size();) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n <= 0) _exit(3);
    done += static_cast<std::size_t>(n);
  }
}

// Where the sessions' homes go: memory, where the system has a folder for it (the
// sessions write their logs and pictures there many times a second), else the
// temporary folder.
std::filesystem::path HomesFolder(pid_t worker) {
  std::error_code ec;
  std::filesystem::path root = "/dev/shm";
  if (!std::filesystem::is_directory(root, ec) || access(root.c_str(), W_OK) != 0)
    root = std::filesystem::temp_directory_path(ec);
  return root / ("mirelo-soak-" + std::to_string(worker));
}

// The seeds still to run, handed out one at a time to whichever worker is free: a
// worker that drew short sessions does not sit idle while another has long ones left.
// It lives in memory the workers share with the parent.
struct SeedQueue {
  std::atomic<std::uint64_t> next{0};  // index of the next seed to hand out
  std::uint64_t first = 1, count = 0;

  std::optional<std::uint64_t> take() {
    const std::uint64_t i = next.fetch_add(1);
    if (i >= count) return std::nullopt;
    return first + i;
  }
  bool empty() const { return next.load() >= count; }
  void close() { next.store(count); }
};
static_assert(std::atomic<std::uint64_t>::is_always_lock_free);

SeedQueue* MakeSeedQueue(std::uint64_t first, std::uint64_t count) {
  void* shared =
      mmap(nullptr, sizeof(SeedQueue), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (shared == MAP_FAILED) {
    std::perror("mirelo-soak: mmap");
    std::exit(2);
  }
  auto* queue = new (shared) SeedQueue;
  queue->first = first;
  queue->count = count;
  return queue;
}

[[noreturn]] void WorkerMain(int fd, SeedQueue& queue, double seconds) {
  // Every session draws and reads pictures of the bar of the same sizes: keep the
  // memory they take for the next ones, rather than handing it back to the system and
  // faulting it in again.
  mallopt(M_MMAP_THRESHOLD, 64 << 20);
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
  sim::soak::SessionOptions options;
  options.seconds = seconds;
  const std::filesystem::path homes = HomesFolder(getpid());
  // The machines' own folders (the simulated disk's root) go there too.
  std::error_code made;
  std::filesystem::create_directories(homes / "tmp", made);
  if (!made) setenv("TMPDIR", (homes / "tmp").c_str(), 1);
  while (auto next = queue.take()) {
    const std::uint64_t seed = *next;
    WriteAll(fd, "start " + std::to_string(seed) + "\n");
    check::SessionResult r;
    try {
      r = check::RunSoakSession(seed, options, homes);
    } catch (const std::exception& e) {
      // A session the simulator refuses is the generator's fault, and a failure too.
      r.broken = check::Violation{"a session the simulator can run", 0,
                                  std::string("it was refused: ") + e.what()};
    }
    std::ostringstream line;
    line << "done " << seed << " " << r.virtualSeconds;
    if (r.broken) {
      char when[32];
      std::snprintf(when, sizeof when, "%.3f", r.broken->seconds);
      line << "\t" << OneLine(r.broken->invariant) << "\t" << when << "\t"
           << OneLine(r.broken->seen);
    }
    WriteAll(fd, line.str() + "\n");
  }
  std::error_code ec;
  std::filesystem::remove_all(homes, ec);
  _exit(0);
}

struct Failure {
  std::uint64_t seed = 0;
  std::string what;
  double found = 0;  // real seconds into the run
};

struct Worker {
  pid_t pid = -1;
  int fd = -1;
  std::string buffer;
  std::optional<std::uint64_t> running;
  Clock::time_point since;
};

void Start(Worker& w, SeedQueue& queue, double seconds) {
  int fds[2];
  if (pipe(fds) != 0) {
    std::perror("mirelo-soak: pipe");
    std::exit(2);
  }
  std::cout.flush();
  const pid_t pid = fork();
  if (pid < 0) {
    std::perror("mirelo-soak: fork");
    std::exit(2);
  }
  if (pid == 0) {
    close(fds[0]);
    WorkerMain(fds[1], queue, seconds);
  }
  close(fds[1]);
  w.pid = pid;
  w.fd = fds[0];
  w.buffer.clear();
  w.running.reset();
  w.since = Clock::now();
}

// The command that replays a seed: mirelo-sim beside this program.
std::string ReplayCommand(std::uint64_t seed, const Options& o) {
  std::error_code ec;
  std::filesystem::path sim = std::filesystem::read_symlink("/proc/self/exe", ec);
  sim = ec ? std::filesystem::path("mirelo-sim") : sim.parent_path() / "mirelo-sim";
  const auto relative = std::filesystem::relative(sim, std::filesystem::current_path(), ec);
  if (!ec && !relative.empty() && relative.native().rfind("..", 0) != 0) sim = relative;
  std::string command = sim.string();
  if (command.find('/') == std::string::npos) command = "./" + command;
  command += " --soak-seed " + std::to_string(seed) + " --out " +
             (std::filesystem::path(o.out) / ("seed-" + std::to_string(seed))).string();
  if (o.seconds != 60) {
    std::ostringstream s;
    s << o.seconds;
    command += " --until " + s.str();
  }
  return command;
}

}  // namespace

int main(int argc, char** argv) {
  std::string error;
  auto parsed = Parse(argc, argv, &error);
  if (!parsed) {
    std::cerr << "mirelo-soak: " << error << "\n\n" << kUsage;
    return 2;
  }
  const Options o = *parsed;
  if (o.help) {
    std::cout << kUsage;
    return 0;
  }
  // Read the forms of the program's log lines once, before the workers part.
  check::LogForms::Program();

  unsigned jobs = o.jobs ? o.jobs : std::max(1u, std::thread::hardware_concurrency());
  jobs = static_cast<unsigned>(std::min<std::uint64_t>(jobs, o.seeds));
  std::vector<Worker> workers(jobs);
  SeedQueue& queue = *MakeSeedQueue(o.first, o.seeds);
  const auto began = Clock::now();
  for (auto& w : workers)
    Start(w, queue, o.seconds);

  std::uint64_t done = 0;
  double virtualSeconds = 0;
  std::vector<Failure> failures;
  const bool tty = isatty(STDOUT_FILENO);
  auto lastProgress = Clock::now();
  auto progress = [&](bool force) {
    const auto now = Clock::now();
    const double since = std::chrono::duration<double>(now - lastProgress).count();
    if (!force && since < (tty ? 0.5 : 10)) return;
    lastProgress = now;
    const double elapsed = std::chrono::duration<double>(now - began).count();
    char line[160];
    std::snprintf(line, sizeof line, "%llu/%llu sessions, %zu failed, %.0f sessions/s",
                  static_cast<unsigned long long>(done), static_cast<unsigned long long>(o.seeds),
                  failures.size(), elapsed > 0 ? static_cast<double>(done) / elapsed : 0.0);
    std::cout << (tty ? "\r" : "") << line << (tty ? "" : "\n") << std::flush;
  };

  auto stopping = [&] { return o.stopAfter && failures.size() >= o.stopAfter; };
  for (;;) {
    std::vector<pollfd> fds;
    std::vector<Worker*> polled;
    for (auto& w : workers)
      if (w.fd >= 0) {
        fds.push_back(pollfd{w.fd, POLLIN, 0});
        polled.push_back(&w);
      }
    if (fds.empty()) break;
    poll(fds.data(), fds.size(), 500);
    for (std::size_t k = 0; k < fds.size(); ++k) {
      Worker& w = *polled[k];
      bool ended = false;
      if (fds[k].revents & (POLLIN | POLLHUP | POLLERR)) {
        char buf[4096];
        const ssize_t n = read(w.fd, buf, sizeof buf);
        if (n <= 0)
          ended = true;
        else
          w.buffer.append(buf, static_cast<std::size_t>(n));
      }
      for (auto nl = w.buffer.find('\n'); nl != std::string::npos; nl = w.buffer.find('\n')) {
        const std::string line = w.buffer.substr(0, nl);
        w.buffer.erase(0, nl + 1);
        std::istringstream in(line);
        std::string word;
        std::uint64_t seed = 0;
        in >> word >> seed;
        if (word == "start") {
          w.running = seed;
          w.since = Clock::now();
          continue;
        }
        double seconds = 0;
        in >> seconds;
        w.running.reset();
        ++done;
        virtualSeconds += seconds;
        const auto tab = line.find('\t');
        if (tab != std::string::npos) {
          std::string what = line.substr(tab + 1);
          const auto t1 = what.find('\t'), t2 = what.find('\t', t1 + 1);
          if (t1 != std::string::npos && t2 != std::string::npos)
            what = what.substr(0, t1) + " broken at " + what.substr(t1 + 1, t2 - t1 - 1) +
                   " s: " + what.substr(t2 + 1);
          failures.push_back(
              {seed, what, std::chrono::duration<double>(Clock::now() - began).count()});
        }
      }
      const double quiet = std::chrono::duration<double>(Clock::now() - w.since).count();
      if (!ended && w.running && quiet > kHungAfter) {
        kill(w.pid, SIGKILL);
        ended = true;
      }
      if (!ended) continue;
      close(w.fd);
      w.fd = -1;
      int status = 0;
      waitpid(w.pid, &status, 0);
      std::error_code ec;
      std::filesystem::remove_all(HomesFolder(w.pid), ec);
      if (w.running && !stopping()) {
        // The session in hand ended the worker: count it, and go on with the rest.
        std::string what = quiet > kHungAfter
                               ? "the session hung (no answer for " +
                                     std::to_string(static_cast<int>(kHungAfter)) + " s)"
                           : WIFSIGNALED(status)
                               ? "the session crashed (signal " + std::to_string(WTERMSIG(status)) +
                                     ", " + strsignal(WTERMSIG(status)) + ")"
                               : "the session ended its process with status " +
                                     std::to_string(WEXITSTATUS(status));
        failures.push_back(
            {*w.running, what, std::chrono::duration<double>(Clock::now() - began).count()});
        ++done;
        w.running.reset();
      }
      if (!queue.empty() && !stopping()) Start(w, queue, o.seconds);
    }
    if (stopping()) {
      queue.close();
      for (auto& w : workers)
        if (w.fd >= 0) kill(w.pid, SIGKILL);
    }
    progress(false);
  }
  progress(true);
  if (tty) std::cout << "\n";

  const double elapsed = std::chrono::duration<double>(Clock::now() - began).count();
  std::sort(failures.begin(), failures.end(),
            [](const Failure& a, const Failure& b) { return a.seed < b.seed; });
  char summary[256];
  std::snprintf(summary, sizeof summary,
                "%llu sessions (seeds %llu to %llu) in %.1f s on %u processes: %.1f sessions/s, "
                "%.2f virtual hours, %zu failed\n",
                static_cast<unsigned long long>(done), static_cast<unsigned long long>(o.first),
                static_cast<unsigned long long>(o.first + o.seeds - 1), elapsed, jobs,
                elapsed > 0 ? static_cast<double>(done) / elapsed : 0.0, virtualSeconds / 3600,
                failures.size());
  std::cout << summary;
  for (const auto& f : failures) {
    char found[64];
    std::snprintf(found, sizeof found, "%.1f s into the run", f.found);
    std::cout << "seed " << f.seed << " (" << found << "): " << f.what
              << "\n  replay: " << ReplayCommand(f.seed, o) << "\n";
  }
  return failures.empty() ? 0 : 1;
}
