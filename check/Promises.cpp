/*
 * Watches one session through the machine's hooks and, at the end, holds a table of rules against
 * what was gathered. Around a background result that a touch may have overtaken, the oracle takes
 * a text snapshot of the program's state before and after, and notes any difference. Touches are
 * recorded as they are posted, and the pointer's place is looked at after each main item. The
 * checks only read this record, the machine, the delegate and the log forms, so they can be asked
 * for repeatedly.
 */
#include "check/Promises.h"

#include <cstdio>
#include <filesystem>
#include <sstream>

#include "Machine.h"
#include "app/AppDelegate.h"
#include "app/ProcessState.h"
#include "platform/TouchBar.h"
#include "platform/Window.h"

namespace check {

namespace {

// The finger the program posts its touches with.
constexpr std::uint64_t kPostedFinger = 0;
// The capture panel's window level; above it the pointer is out of the bar's reach.
constexpr std::int64_t kPanelLevel = 1000;
constexpr double kOutOfReach = 80;
// The program's bars are presented at this placement of their own.
constexpr std::int64_t kPresentationPlacement = 1;

std::string Seconds(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", seconds);
  return text;
}

std::string At(const sim::TouchBarServer::Received& r) {
  char text[64];
  std::snprintf(text, sizeof text, "x=%.1f at %.3f s", r.x, r.seconds);
  return text;
}

const char* Activity(std::int64_t activity) {
  return activity == kDFRFingerDown ? "finger-down"
         : activity == kDFRFingerUp ? "finger-up"
                                    : "finger move";
}

bool DebugRun(const SessionEnd& e) {
  return e.delegate && e.delegate->debugRun;
}

std::optional<std::string> CursorShownPanelGone(const SessionEnd& e) {
  // Without a delegate the process has not made one yet or has ended, and there is nothing to hold
  // it to; a debug run is let off as well.
  if (!e.delegate || e.delegate->inBar || DebugRun(e)) return std::nullopt;
  const sim::ProgramProcess& process = e.machine.world().program();
  if (process.cursor.hideCount != 0)
    return "the pointer is off the bar and the cursor's hide count is " +
           std::to_string(process.cursor.hideCount);
  for (NSWindow* w : process.windows)
    if (w->isVisible() && w->level() == kPanelLevel && !w->ignoresMouseEvents())
      return "the pointer is off the bar and a panel still catches the mouse at the bottom of the "
             "screen";
  return std::nullopt;
}

std::optional<std::string> MovingUpLeaves(const SessionEnd& e) {
  if (!e.record.movedAway || !e.delegate || !e.delegate->enabled || DebugRun(e))
    return std::nullopt;
  if (!e.delegate->inBar) return std::nullopt;
  return "the pointer moved up out of the bar's reach with no button held and no touch under "
         "way, and is still on the bar";
}

std::optional<std::string> NoFingerDownAtTheEnd(const SessionEnd& e) {
  if (!e.machine.world().bar.fingerIsDown(kPostedFinger)) return std::nullopt;
  return "a posted finger is still down when the session ends";
}

std::optional<std::string> DownsHaveUps(const SessionEnd& e) {
  const auto& received = e.machine.world().bar.received;
  // The finger-down still waiting for its finger-up, or null. Down, move, up leaves it null again;
  // a second down while it is set, or a move or up while it is null, is reported at once.
  const sim::TouchBarServer::Received* down = nullptr;
  for (const auto& r : received) {
    if (r.finger != kPostedFinger) continue;
    if (r.activity == kDFRFingerDown) {
      if (down)
        return "a second finger-down (" + At(r) + ") before the finger-up of the one at " +
               At(*down);
      down = &r;
    } else if (!down) {
      return std::string("a ") + Activity(r.activity) + " (" + At(r) + ") without a finger-down";
    } else if (r.activity == kDFRFingerUp) {
      down = nullptr;
    }
  }
  if (down) return "the finger-down at " + At(*down) + " has no finger-up";
  return std::nullopt;
}

std::optional<std::string> NoTouchOffTheBar(const SessionEnd& e) {
  const auto& received = e.machine.world().bar.received;
  // Set at each finger-down and read at a finger-up. Down on the bar, pointer off, then up is
  // allowed; a move posted after the pointer left is reported.
  bool downOnBar = false;
  for (const auto& p : e.record.posted) {
    // The record holds indexes into the bar's own list, so that list must not be cleared or
    // shortened during a session.
    const auto& r = received[p.received];
    if (r.activity == kDFRFingerDown) downOnBar = p.inBar;
    if (p.inBar || p.debugRun) continue;
    // The lifting of a finger that went down while the pointer was on the bar.
    if (r.activity == kDFRFingerUp && downOnBar) continue;
    return std::string("a ") + Activity(r.activity) + " (" + At(r) +
           ") was posted while the pointer was off the bar";
  }
  return std::nullopt;
}

std::optional<std::string> NoPictureUnderAFinger(const SessionEnd& e) {
  for (const auto& run : e.machine.world().captureRuns)
    if (run.picture && run.underPostedFinger)
      return "screencapture (pid " + std::to_string(run.pid) + ", " + Seconds(run.started) +
             " to " + Seconds(run.ended) + " s) took a picture while a posted finger was down";
  return std::nullopt;
}

std::optional<std::string> KnownPlacements(const SessionEnd& e) {
  for (const auto& [use, count] : e.machine.world().bar.placementArguments) {
    const auto& [call, placement] = use;
    const bool known = call == "present" ? placement == kPresentationPlacement
                                         : placement == kDFRPlacementControlStrip ||
                                               placement == kDFRPlacementWholeBar;
    if (!known)
      return "placement " + std::to_string(placement) + " named " + std::to_string(count) +
             " time(s) to " + call;
  }
  return std::nullopt;
}

std::optional<std::string> NoStaleResults(const SessionEnd& e) {
  if (e.record.staleResults.empty()) return std::nullopt;
  return e.record.staleResults.front();
}

std::optional<std::string> NoFramesAcrossTouch(const SessionEnd& e) {
  if (e.record.framesAcrossTouch.empty()) return std::nullopt;
  return e.record.framesAcrossTouch.front();
}

std::optional<std::string> LogInForm(const SessionEnd& e) {
  // With no formats matches() is false for every message, so when no sources could be read this
  // check is skipped instead of failing on the first line.
  if (e.forms.formats().empty()) return std::nullopt;
  std::istringstream log(e.machine.log());
  std::string line;
  for (int n = 1; std::getline(log, line); ++n) {
    // "%.3f %s": the reference-date time, then the message.
    const auto space = line.find(' ');
    // In "712.345 enter" the dot is at 3 and the space at 7, and 3 + 4 = 7 leaves room for three
    // decimals. Text after a newline inside a message counts as a line and needs its own stamp.
    const auto dot = line.find('.');
    const bool stamped = space != std::string::npos && dot != std::string::npos &&
                         dot + 4 == space && line.find_first_not_of("0123456789.") == space;
    if (!stamped) return "log line " + std::to_string(n) + " has no time stamp: " + line;
    if (!e.forms.matches(line.substr(space + 1)))
      return "log line " + std::to_string(n) + " is in no form the program writes: " + line;
  }
  return std::nullopt;
}

// The bar's frames as the program holds them, as text: "buttons N [x w;...], lists ...".
std::string Frames(const AppDelegate& d) {
  // Only the left edge and width of each frame are compared, at the stream's default six
  // significant digits, so a change of height or vertical place is not seen. A missing list prints
  // none and an empty one 0 [], which keeps the two apart.
  std::ostringstream out;
  auto frames = [&](const char* name, const std::optional<std::vector<CGRect>>& list) {
    out << name << " ";
    if (!list) {
      out << "none";
      return;
    }
    out << list->size() << " [";
    for (const auto& r : *list)
      out << r.minX() << " " << r.width() << ";";
    out << "]";
  };
  frames("buttons", d.buttonFrames);
  out << ", ";
  frames("lists", d.scrollAreas);
  return out.str();
}

// What a background result can change in the program, as one line of text.
std::string Applied(sim::Machine& machine, const AppDelegate& d) {
  // This text is compared before and after an item, so a field absent here can change unnoticed;
  // add any new state a background result may touch. The log's size is part of it, so merely
  // writing a log line counts as a change.
  std::ostringstream out;
  out << "surface " << d.surface << " (generation " << d.surfaceGeneration << "), " << Frames(d);
  out << ", beacon seen " << d.beaconSeen << ", cover picture " << d.coverSnapshot.get()
      << ", capture failing " << d.captureFailing << ", cover retry " << d.coverRetryAfter
      << ", Dock covered " << d.dockCovered;
  std::error_code ec;
  const auto log = machine.logPath();
  out << ", log " << (log.empty() ? 0 : std::filesystem::file_size(log, ec)) << " bytes";
  return out.str();
}

}  // namespace

const std::vector<Promise>& SessionPromises() {
  static const std::vector<Promise> promises = {
      {"cursor shown and panel gone off the bar",
       "once the pointer has left the bar, the cursor is shown and no panel catches the mouse",
       CursorShownPanelGone},
      {"moving up leaves the bar",
       "the pointer moved up out of the bar's reach, with nothing held, is off the bar",
       MovingUpLeaves},
      {"no finger down at the end", "no posted finger is down when the session ends",
       NoFingerDownAtTheEnd},
      {"every finger-down has its finger-up",
       "the program posts finger-down, moves, finger-up, in that order, and lifts every finger",
       DownsHaveUps},
      {"no touch off the bar",
       "outside diagnostic runs, no touch is posted while the pointer is off the bar, but the "
       "lifting of one that began on it",
       NoTouchOffTheBar},
      {"no picture under a finger", "no picture of the bar is taken while a posted finger is down",
       NoPictureUnderAFinger},
      {"placements the bar knows",
       "the program presents its bars at placement 1 and asks about placements 1 and 4 only",
       KnownPlacements},
      {"no stale background result",
       "no result of a background job changes the program after a touch began during the job",
       NoStaleResults},
      {"no frames read across a touch",
       "no frames of the bar read by a job that ran while a touch was pending (one pending "
       "when the job began, or one begun while it ran) are applied",
       NoFramesAcrossTouch},
      {"log lines in the program's forms",
       "every line of the log has its time stamp and a message in the form of one of the "
       "program's log calls",
       LogInForm},
  };
  return promises;
}

SessionOracle::SessionOracle(sim::Machine& machine, const LogForms& forms)
    : machine_(machine), forms_(forms), checker_(machine) {
  sim::Kernel& kernel = machine.kernel();
  // Saved before the assignments below replace them. The new hooks capture this, so they must not
  // outlive the oracle.
  previousBefore_ = kernel.beforeMainItem;
  previousAfter_ = kernel.afterMainItem;
  previousJob_ = kernel.onJobStarted;
  previousTouch_ = machine.world().bar.touchObserver;
  kernel.beforeMainItem = [this] {
    if (previousBefore_) previousBefore_();
    beforeMainItem();
  };
  kernel.afterMainItem = [this] {
    if (previousAfter_) previousAfter_();
    afterMainItem();
  };
  kernel.onJobStarted = [this](std::uint64_t job) {
    if (previousJob_) previousJob_(job);
    // Jobs started before launch get no entry, and beforeMainItem then ignores their results.
    if (machine_.process().launched)
      jobStarts_[job] = JobStart{gTouchCount.load(), gTouchInProgress.load()};
  };
  machine.world().bar.touchObserver = [this](const sim::TouchBarServer::Received& r) {
    if (previousTouch_) previousTouch_(r);
    // Relies on the bar having added the touch to its list before it calls the observer; otherwise
    // the index would name the previous touch.
    touchPosted(machine_.world().bar.received.size() - 1);
  };
  // The invariants after every main item, after the oracle's own look; then whoever
  // wants to know of the first broken one.
  checker_.checkEveryMainItem();
  // Wraps the hook as the checker left it, so this must come after checkEveryMainItem. reported_
  // makes onViolation run at most once, even after a forget(). With no callback set it stays
  // false, so one set later is still told after the next item.
  kernel.afterMainItem = [this, checked = kernel.afterMainItem] {
    checked();
    if (reported_ || !onViolation || !checker_.firstViolation()) return;
    reported_ = true;
    onViolation(*checker_.firstViolation());
  };
}

SessionOracle::~SessionOracle() {
  // The checker stops first, so that the assignments below have the last word on the hooks.
  // Oracles stacked on one machine must go in reverse order, or an earlier one's hooks are put
  // back after it has gone. The machine must still exist here.
  checker_.stopChecking();
  sim::Kernel& kernel = machine_.kernel();
  kernel.beforeMainItem = previousBefore_;
  kernel.afterMainItem = previousAfter_;
  kernel.onJobStarted = previousJob_;
  machine_.world().bar.touchObserver = previousTouch_;
}

void SessionOracle::beforeMainItem() {
  const std::uint64_t job = machine_.kernel().mainItemFromJob();
  if (job == 0) return;
  auto started = jobStarts_.find(job);
  if (started == jobStarts_.end()) return;
  // A job that started at touch count 5 and delivers at 6 gets both snapshots; at 5 with a touch
  // pending from the start, the frames only; at 5 with none pending, neither. Entries of
  // jobStarts_ are not erased, so every item of a job is measured against the same start.
  const bool touchBegan = started->second.touches != gTouchCount.load();
  if (!touchBegan && !started->second.touchPending) return;
  auto d = MireloDelegate(machine_);
  if (!d) return;
  // The job ran while a touch was pending: what it read of the bar is not to be used.
  framesBefore_ = Frames(*d);
  // A touch began while this item's job ran: the item may look, but not change anything.
  if (touchBegan) before_ = Applied(machine_, *d);
}

void SessionOracle::afterMainItem() {
  // The surface is read after the item, so a result that switches to the Dock is not judged here.
  // Both snapshots are cleared even without a delegate, so none is held against a later item.
  if (framesBefore_) {
    // The Dock's frames are its own tiles, not read from the bar.
    if (auto d = MireloDelegate(machine_); d && d->surface != kSurfaceDock) {
      const std::string after = Frames(*d);
      if (after != *framesBefore_)
        record_.framesAcrossTouch.push_back("at " + Seconds(machine_.now()) +
                                            " s, a job that ran while a touch was pending "
                                            "changed the bar's frames from " +
                                            *framesBefore_ + " to " + after);
    }
    framesBefore_.reset();
  }
  if (before_) {
    if (auto d = MireloDelegate(machine_)) {
      const std::string after = Applied(machine_, *d);
      if (after != *before_)
        record_.staleResults.push_back("at " + Seconds(machine_.now()) +
                                       " s, the result of a job that began before a touch "
                                       "changed the program from " +
                                       *before_ + " to " + after);
    }
    before_.reset();
  }
  pointerMoved();
}

void SessionOracle::pointerMoved() {
  sim::World& world = machine_.world();
  const CGPoint p = world.input.location;
  // An unchanged place leaves movedAway as it was: pressing or releasing a button later, without
  // moving, does not alter it. lastPointer_ starts at 0, 0, so a pointer first found elsewhere
  // counts as moved.
  if (p.x == lastPointer_.x && p.y == lastPointer_.y) return;
  lastPointer_ = p;
  auto d = MireloDelegate(machine_);
  const sim::Screen* builtIn = nullptr;
  for (const auto& s : world.screens)
    if (s.builtin) builtIn = &s;
  const bool free = world.input.buttons == 0 && (!d || (!d->pressing && !d->touchPending));
  // With the screen's bottom at 0 and nothing held, a move to y = 81 gives true and one to 80
  // false; without a built-in screen it is false.
  record_.movedAway = free && builtIn && p.y - builtIn->frame.minY() > kOutOfReach;
}

void SessionOracle::touchPosted(std::size_t index) {
  const auto& r = machine_.world().bar.received[index];
  if (r.finger != kPostedFinger) return;
  auto d = MireloDelegate(machine_);
  // Noted now, as the pointer may be elsewhere by the end. Without a delegate both flags are
  // false, and the touch counts as posted off the bar.
  record_.posted.push_back({index, d && d->inBar, d && d->debugRun});
}

std::optional<Violation> SessionOracle::finish() {
  // Looks once more at the state after the last item. The promises are checked only when no broken
  // invariant is on record.
  checker_.checkNow();
  if (auto broken = checker_.firstViolation()) return broken;
  return checkPromises();
}

std::optional<Violation> SessionOracle::checkPromises() {
  auto broken = brokenPromises();
  if (broken.empty()) return std::nullopt;
  return broken.front();
}

std::vector<Violation> SessionOracle::brokenPromises() {
  SessionEnd end{machine_, MireloDelegate(machine_), record_, forms_};
  std::vector<Violation> broken;
  // Each violation carries the time of this check, not of the breach; for stale results and frames
  // the moment is in the text.
  for (const Promise& promise : SessionPromises())
    if (auto seen = promise.check(end)) broken.push_back({promise.name, machine_.now(), *seen});
  return broken;
}

}  // namespace check
