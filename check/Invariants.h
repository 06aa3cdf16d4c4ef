// The promises Mirelo keeps between any two steps of the machine it runs on, checked
// from outside: after every main-thread item of a run, or at the end of one. Each
// invariant has a name, a check and a message; the checker reports the first one
// broken with the virtual time and what was seen. The end-to-end tests run it through
// their rig, and a run of many seeded sessions runs it the same way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class AppDelegate;

namespace sim {
class Machine;
}

namespace check {

// One broken invariant: its name, when it was seen (virtual seconds since the start)
// and what was seen.
struct Violation {
  std::string invariant;
  double seconds = 0;
  std::string seen;

  // "NAME broken at 1.250 s: SEEN"
  std::string describe() const;
};

class InvariantChecker;

// What an invariant looks at: the machine, Mirelo's delegate while its process has one,
// and what the checker remembers between checks.
struct Observation {
  sim::Machine& machine;
  std::shared_ptr<AppDelegate> delegate;
  InvariantChecker& checker;
};

struct Invariant {
  std::string name;
  // What it promises, in a sentence.
  std::string message;
  // What was seen when it is broken; nothing when it holds.
  std::function<std::optional<std::string>(Observation&)> check;
};

// Every invariant, in the order they are checked.
const std::vector<Invariant>& Invariants();

// Mirelo's delegate on a machine: none before its process has made one, and none once
// that process has ended.
std::shared_ptr<AppDelegate> MireloDelegate(sim::Machine& machine);

// Checks a machine that runs Mirelo. The invariants speak of Mirelo's process: until it
// has been launched there is nothing to check.
class InvariantChecker {
 public:
  explicit InvariantChecker(sim::Machine& machine);
  ~InvariantChecker();
  InvariantChecker(const InvariantChecker&) = delete;
  InvariantChecker& operator=(const InvariantChecker&) = delete;

  // Checks every invariant now and returns the first broken one, which is also kept
  // (see firstViolation) when it is the first of the run.
  std::optional<Violation> checkNow();
  // From now on, checks after every main-thread item the machine runs (through the
  // kernel's hook after each main item), keeping the first violation.
  void checkEveryMainItem();
  // Stops checking after main items (before the machine goes away).
  void stopChecking();
  // The first violation seen since the start or the last forget().
  const std::optional<Violation>& firstViolation() const { return first_; }
  // Forgets what was seen (a test that broke an invariant on purpose).
  void forget() { first_.reset(); }

  // ---- what the invariants remember between checks
  // The delegate seen last (a new process of the program starts the memory afresh).
  const AppDelegate* delegateSeen = nullptr;
  std::uint64_t surfaceGeneration = 0;
  bool debugRun = false;
  // How many of the touches the bar received have been looked at.
  std::size_t touchesSeen = 0;

 private:
  sim::Machine& machine_;
  std::optional<Violation> first_;
  bool hooked_ = false;
  std::function<void()> previousHook_;
};

}  // namespace check
