/*
 * Checks a running simulated machine against a fixed table of rules and remembers the first
 * breach. Each rule is a function that reads the world and the delegate through an Observation,
 * and returns nothing while the rule holds or a sentence saying what it saw. checkNow makes one
 * pass over the table; checkEveryMainItem has the kernel run that pass through its afterMainItem
 * hook. What a rule must remember between passes lives in the checker, which the rules reach
 * through the Observation and update themselves.
 */
#include "check/Invariants.h"

#include <cstdio>

#include "Machine.h"
#include "app/AppDelegate.h"
#include "app/ProcessState.h"
#include "dock/host/DockHost.h"
#include "platform/Task.h"
#include "platform/TouchBar.h"

namespace check {

namespace {

// The finger the program posts its touches with.
constexpr std::uint64_t kPostedFinger = 0;
// The tool whose pictures of the bar must never show a finger of the program's.
const char* const kCaptureTool = "/usr/sbin/screencapture";

std::string Seconds(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", seconds);
  return text;
}

std::string YesNo(bool value) {
  return value ? "true" : "false";
}

// A scroll of the wheel holds the posted finger down between its strokes.
bool ScrollUnderWay(const AppDelegate& d) {
  return d.scrolling || d.fingerDown;
}

// With no delegate there is no flag that could account for the finger, so a finger that is down is
// then a breach by itself.
std::optional<std::string> NoFingerLeftDown(Observation& o) {
  const auto& bar = o.machine.world().bar;
  if (!bar.fingerIsDown(kPostedFinger)) return std::nullopt;
  if (!o.delegate) return "a posted finger is down and Mirelo has no delegate";
  const AppDelegate& d = *o.delegate;
  if (d.touchPending || ScrollUnderWay(d)) return std::nullopt;
  // The values can be fixed text because this line is reached only when all three flags are false.
  return "a posted finger is down with touchPending=false, scrolling=false, fingerDown=false";
}

// A missing delegate counts as being off the bar. The debug flag is read from the checker, not the
// delegate, so the exemption still holds once the delegate is gone.
std::optional<std::string> CursorShownOffTheBar(Observation& o) {
  if (o.delegate && o.delegate->inBar) return std::nullopt;
  if (o.checker.debugRun) return std::nullopt;
  const int hidden = o.machine.world().program().cursor.hideCount;
  if (hidden == 0) return std::nullopt;
  return "the pointer is off the bar and the cursor's hide count is " + std::to_string(hidden);
}

std::optional<std::string> NoFingerDownOnOwnBars(Observation& o) {
  const auto& received = o.machine.world().bar.received;
  std::optional<std::string> seen;
  // The index is a reference to the checker's own position, so each touch is examined once across
  // passes: with 5 seen and 8 received, this pass reads entries 5 to 7 and leaves 8 behind. That
  // relies on the list only growing between passes.
  for (auto& i = o.checker.touchesSeen; i < received.size(); ++i) {
    const auto& r = received[i];
    // After the first find the loop still runs to the end; returning early would leave the
    // remaining touches to be reported by later passes.
    if (seen || r.finger != kPostedFinger || r.activity != kDFRFingerDown || !r.onProgramBar)
      continue;
    char x[32];
    std::snprintf(x, sizeof x, "%.1f", r.x);
    seen = "a finger-down posted at x=" + std::string(x) + " at " + Seconds(r.seconds) +
           " s landed on " + r.target;
  }
  return seen;
}

std::optional<std::string> SurfaceGenerationNeverGoesBack(Observation& o) {
  if (!o.delegate) return std::nullopt;
  const std::uint64_t now = o.delegate->surfaceGeneration;
  const std::uint64_t before = o.checker.surfaceGeneration;
  // Stored before the comparison, so a drop from 7 to 5 is reported once and the next pass
  // measures from 5.
  o.checker.surfaceGeneration = now;
  if (now >= before) return std::nullopt;
  return "surfaceGeneration went from " + std::to_string(before) + " to " + std::to_string(now);
}

// Checked in one direction only: a pending touch with the global flag still clear passes.
std::optional<std::string> TouchFlagClearWithoutATouch(Observation& o) {
  if (!gTouchInProgress.load()) return std::nullopt;
  if (o.delegate && o.delegate->touchPending) return std::nullopt;
  return "gTouchInProgress=true with touchPending=" + YesNo(o.delegate && o.delegate->touchPending);
}

std::optional<std::string> NoCaptureUnderAFinger(Observation& o) {
  sim::World& world = o.machine.world();
  if (!world.bar.fingerIsDown(kPostedFinger)) return std::nullopt;
  for (const auto& p : world.processes)
    if (p->running && p->path == kCaptureTool)
      return "screencapture (pid " + std::to_string(p->pid) +
             ") runs while a posted finger is down";
  return std::nullopt;
}

std::optional<std::string> NoShieldWhileOff(Observation& o) {
  if (!o.delegate || o.delegate->enabled || !o.delegate->shieldBar) return std::nullopt;
  for (const auto& presented : o.machine.world().bar.modalStack())
    if (presented.bar == o.delegate->shieldBar)
      return "Mirelo is switched off and its shield is still presented over the bar";
  return std::nullopt;
}

// The Dock's bar is held back exactly while a touch is pending: a hold left on would
// keep the Dock away for good, and one missing would let it take a finger.
std::optional<std::string> DockHeldOnlyDuringATouch(Observation& o) {
  if (!o.delegate || !o.delegate->dock) return std::nullopt;
  const bool held = o.delegate->dock->dock->frontHeld();
  if (held == o.delegate->touchPending) return std::nullopt;
  return std::string("the Dock's bar is ") + (held ? "held back" : "not held back") +
         " with touchPending=" + YesNo(o.delegate->touchPending);
}

}  // namespace

// Gives, for example, "no finger left down broken at 1.250 s: " followed by what the rule saw.
std::string Violation::describe() const {
  return invariant + " broken at " + Seconds(seconds) + " s: " + seen;
}

const std::vector<Invariant>& Invariants() {
  // Built on the first call and kept, so the returned reference stays valid. The order matters:
  // when several rules break in one pass, the earliest in the table is the one reported.
  static const std::vector<Invariant> invariants = {
      {"no finger left down",
       "no posted finger is down when no touch is pending and no scroll is under way",
       NoFingerLeftDown},
      {"cursor shown off the bar",
       "outside diagnostic runs, the cursor's hide count is back to zero while the pointer is "
       "off the bar",
       CursorShownOffTheBar},
      {"no finger-down on Mirelo's bars",
       "no finger-down is posted on Mirelo's own bars (the live surface, the cover, the shield, "
       "the Dock)",
       NoFingerDownOnOwnBars},
      {"surface generation never goes back", "surfaceGeneration never decreases",
       SurfaceGenerationNeverGoesBack},
      {"touch flag clear without a touch",
       "gTouchInProgress is false when no touch is under way (it mirrors touchPending)",
       TouchFlagClearWithoutATouch},
      {"no capture under a finger", "no screen capture runs while a posted finger is down",
       NoCaptureUnderAFinger},
      {"no shield while switched off",
       "once Mirelo is switched off, its shield is no longer presented over other bars",
       NoShieldWhileOff},
      {"Dock held back only during a touch",
       "the Dock's bar is kept from the front exactly while a touch is pending",
       DockHeldOnlyDuringATouch},
  };
  return invariants;
}

// Null when the process has exited, has no application yet, or has a delegate of another type.
std::shared_ptr<AppDelegate> MireloDelegate(sim::Machine& machine) {
  sim::ProgramProcess& process = machine.process();
  if (process.exited || !process.application) return nullptr;
  return std::dynamic_pointer_cast<AppDelegate>(process.application->delegate());
}

InvariantChecker::InvariantChecker(sim::Machine& machine) : machine_(machine) {}

// The installed hook captures this checker, so it must be off the kernel before the checker is
// destroyed. The machine has to outlive the checker.
InvariantChecker::~InvariantChecker() {
  stopChecking();
}

std::optional<Violation> InvariantChecker::checkNow() {
  if (!machine_.process().launched) return std::nullopt;
  std::shared_ptr<AppDelegate> delegate = MireloDelegate(machine_);
  if (delegate && delegate.get() != delegateSeen) {
    // A new process of the program: what was remembered belongs to the last one.
    delegateSeen = delegate.get();
    // The new delegate's own value becomes the baseline; otherwise a restart from 40 to 1 would be
    // reported as going back.
    surfaceGeneration = delegate->surfaceGeneration;
  }
  if (delegate) debugRun = delegate->debugRun;

  Observation observation{machine_, delegate, *this};
  std::optional<Violation> broken;
  for (const Invariant& invariant : Invariants()) {
    // Every check runs, so that each keeps its memory up to date.
    auto seen = invariant.check(observation);
    if (seen && !broken) broken = Violation{invariant.name, machine_.now(), *seen};
  }
  // Only the earliest breach is kept here, while the return value speaks for this pass alone.
  if (broken && !first_) first_ = broken;
  return broken;
}

void InvariantChecker::checkEveryMainItem() {
  // A second installation would save this checker's own hook as the previous one, and the hook
  // would then call itself without end.
  if (hooked_) return;
  hooked_ = true;
  sim::Kernel& kernel = machine_.kernel();
  previousHook_ = kernel.afterMainItem;
  kernel.afterMainItem = [this] {
    // The hook found at installation keeps working and runs first, so the rules see the state it
    // leaves.
    if (previousHook_) previousHook_();
    checkNow();
  };
}

void InvariantChecker::stopChecking() {
  if (!hooked_) return;
  hooked_ = false;
  // Puts back the hook saved at installation, replacing whatever is there now, so hooks stacked on
  // the kernel must come off in reverse order.
  machine_.kernel().afterMainItem = previousHook_;
}

}  // namespace check
