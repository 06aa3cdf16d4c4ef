// Mirelo's promises about a whole session, checked at its end from what the machine
// recorded and from what an oracle saw while it ran: the pointer gone from the bar
// leaves the cursor shown and no capture panel, no finger is left down, every posted
// finger-down has its finger-up, no touch is posted while the pointer is off the bar
// (but the lifting of one that began on it), no picture of the bar is taken under a
// posted finger, no background result lands after a touch that began during its job,
// no frames read across a pending touch are applied, the program names only the placements the bar
// knows, and the log holds only lines in the forms the program writes.
//
// The oracle also checks the invariants (check/Invariants.h) after every main-thread
// item, so a session stops being trusted at the first broken promise of either kind.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Machine.h"
#include "check/Invariants.h"
#include "check/LogForms.h"
#include "platform/Geometry.h"

namespace check {

// What the oracle saw while the session ran.
struct SessionRecord {
  // Each touch the program posted, with where the pointer was when it was posted.
  struct PostedTouch {
    std::size_t received = 0;  // its index in the bar's record of touches
    bool inBar = false;        // the pointer was on the bar
    bool debugRun = false;     // a diagnostic run, which may post anywhere
  };
  std::vector<PostedTouch> posted;
  // Background results that changed the program after a touch began during their job.
  std::vector<std::string> staleResults;
  // Results that changed the bar's frames though their job ran while a touch was pending
  // (one pending when it began, or one begun while it ran).
  std::vector<std::string> framesAcrossTouch;
  // The last movement of the pointer took it out of the bar's reach (more than 80
  // points above the bottom of the built-in screen) with no button held and no touch
  // under way.
  bool movedAway = false;
};

struct SessionEnd {
  sim::Machine& machine;
  std::shared_ptr<AppDelegate> delegate;
  const SessionRecord& record;
  const LogForms& forms;
};

struct Promise {
  std::string name;
  std::string message;
  std::function<std::optional<std::string>(const SessionEnd&)> check;
};

// Every promise, in the order they are checked.
const std::vector<Promise>& SessionPromises();

// Watches a machine that runs Mirelo for one session: the invariants after every main
// item, each touch as it is posted and each result of a background job; at the end,
// the promises. Create it before the program launches; it stops watching when it goes.
class SessionOracle {
 public:
  explicit SessionOracle(sim::Machine& machine, const LogForms& forms = LogForms::Program());
  ~SessionOracle();
  SessionOracle(const SessionOracle&) = delete;
  SessionOracle& operator=(const SessionOracle&) = delete;

  InvariantChecker& invariants() { return checker_; }
  const SessionRecord& record() const { return record_; }
  // The first invariant broken so far.
  const std::optional<Violation>& firstViolation() const { return checker_.firstViolation(); }
  // Checks the promises once the session has ended; the first broken invariant, else
  // the first broken promise.
  std::optional<Violation> finish();
  // The promises alone, now: the first broken one, or every broken one.
  std::optional<Violation> checkPromises();
  std::vector<Violation> brokenPromises();
  // Told of the first broken invariant as soon as it is seen (to stop the run early).
  std::function<void(const Violation&)> onViolation;

 private:
  void beforeMainItem();
  void afterMainItem();
  void touchPosted(std::size_t index);
  void pointerMoved();

  sim::Machine& machine_;
  const LogForms& forms_;
  InvariantChecker checker_;
  SessionRecord record_;
  // The touch count when each background job started, and whether a touch was pending
  // then, by the job's number.
  struct JobStart {
    std::uint32_t touches = 0;
    bool touchPending = false;
  };
  std::map<std::uint64_t, JobStart> jobStarts_;
  // The program's state before a result whose job a touch began during.
  std::optional<std::string> before_;
  // The bar's frames before a result whose job ran while a touch was pending.
  std::optional<std::string> framesBefore_;
  CGPoint lastPointer_{0, 0};
  // The hooks that were there before; they run first and come back at the end.
  std::function<void()> previousBefore_, previousAfter_;
  std::function<void(std::uint64_t)> previousJob_;
  std::function<void(const sim::TouchBarServer::Received&)> previousTouch_;
  bool reported_ = false;
};

}  // namespace check
