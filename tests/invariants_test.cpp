// Mirelo's invariants: each one broken on purpose is caught and named, the same case
// done right passes, and the rig reports a broken one as a failure of its test.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "app/AppDelegate.h"
#include "dock/host/DockHost.h"
#include "platform/Screens.h"
#include "platform/TouchBar.h"
#include "support/Rig.h"

using testing_support::kDemoWorld;
using testing_support::Rig;

namespace {

// One row is played on two fresh rigs: breakIt, a look at the violation and then putRight on the
// first, keepIt alone on the second. The first must report the named invariant and fall quiet once
// put right; the second must report nothing.
struct Case {
  const char* invariant;
  // Breaks it, and then puts things right again.
  std::function<void(Rig&)> breakIt, putRight;
  // The same case done the way the program does it.
  std::function<void(Rig&)> keepIt;
  // Matched as a substring, so a row gives only the fixed part and stops before values that vary,
  // such as the process id after "(pid ".
  const char* seen;  // a piece of what the checker reports
};

// The names here must equal those in check::Invariants() letter for letter, because the test
// compares the two as sets. A new invariant therefore needs a new row.
const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      {"no finger left down", [](Rig& r) { r.postTouchForTest(kDFRFingerDown, 80); },
       [](Rig& r) { r.postTouchForTest(kDFRFingerUp, 80); },
       [](Rig& r) { r.postDownAndUpForTest(80); },
       "a posted finger is down with touchPending=false"},
      {"cursor shown off the bar",
       [](Rig& r) { r.onMain([] { CGDisplayHideCursor(CGMainDisplayID()); }); },
       [](Rig& r) { r.onMain([] { CGDisplayShowCursor(CGMainDisplayID()); }); },
       [](Rig& r) { r.enterAt(500); },  // hidden while the pointer is on the bar
       "the pointer is off the bar and the cursor's hide count is 1"},
      {"no finger-down on Mirelo's bars",
       [](Rig& r) {
         r.enterAt(500);  // the live surface is up
         // The same tap passes in keepIt, where the pointer has not entered the bar first. The
         // landing is a past event, so putRight has nothing to undo.
         r.postDownAndUpForTest(500);
       },
       [](Rig&) {}, [](Rig& r) { r.postDownAndUpForTest(500); }, "landed on Mirelo bar “cursor”"},
      {"surface generation never goes back",
       [](Rig& r) {
         r.enterAt(500);
         // One step back is enough to break the rule, while keepIt jumps ahead by 5: gaps are
         // allowed, only a decrease is not.
         r.setSurfaceGenerationForTest(r.delegate()->surfaceGeneration - 1);
       },
       [](Rig&) {},
       [](Rig& r) {
         r.enterAt(500);
         r.setSurfaceGenerationForTest(r.delegate()->surfaceGeneration + 5);
       },
       "surfaceGeneration went from "},
      {"touch flag clear without a touch", [](Rig& r) { r.setTouchInProgressForTest(true); },
       [](Rig& r) { r.setTouchInProgressForTest(false); },
       [](Rig& r) {
         r.enterAt(170);
         r.button(true, 0.1);  // the press holds the flag
         r.button(false, 0.5);
       },
       "gTouchInProgress=true with touchPending=false"},
      {"no capture under a finger",
       [](Rig& r) {
         r.enterAt(170);
         r.button(true, 0.1);  // the finger is down
         // Press first, capture second is the broken order; keepIt makes the same calls with these
         // two swapped.
         r.startCaptureForTest();
       },
       [](Rig& r) { r.button(false, 0.5); },
       [](Rig& r) {
         r.enterAt(170);
         r.startCaptureForTest();
         r.button(true, 0.1);  // the press stops the capture before the finger goes down
         r.button(false, 0.5);
       },
       "screencapture (pid "},
      {"no shield while switched off",
       [](Rig& r) {
         // The menu item is a toggle and the rig starts switched on, so choosing it once switches
         // Mirelo off.
         r.step(R"({"menu": ["启用"]})", 0.1);
         // Presents the bar directly instead of through showShield(), after the switch-off has
         // already happened.
         r.onMain([d = r.delegate()] {
           NSTouchBar::presentSystemModalTouchBar(d->shieldBar, 1, std::nullopt);
         });
       },
       [](Rig& r) {
         // Mirelo stays switched off here; taking the bar down is enough to satisfy the invariant
         // again.
         r.onMain([d = r.delegate()] { NSTouchBar::dismissSystemModalTouchBar(d->shieldBar); });
       },
       [](Rig& r) {
         r.onMain([d = r.delegate()] { d->showShield(); });  // up while switched on
         r.step(R"({"menu": ["启用"]})", 0.1);               // and gone when switched off
       },
       "Mirelo is switched off and its shield is still presented"},
      {"Dock held back only during a touch",
       [](Rig& r) { r.onMain([d = r.delegate()] { d->dock->holdFront(true); }); },
       [](Rig& r) { r.onMain([d = r.delegate()] { d->dock->holdFront(false); }); },
       [](Rig& r) {
         r.enterAt(170);
         r.button(true, 0.1);  // the press holds the Dock back until its finger lifts
         r.button(false, 0.5);
       },
       "the Dock's bar is held back with touchPending=false"},
  };
  return cases;
}

TEST(Invariants, EachBrokenOnPurposeIsCaughtAndTheSameCaseDoneRightPasses) {
  std::set<std::string> covered;
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.invariant);
    covered.insert(c.invariant);
    {
      Rig rig(kDemoWorld);
      c.breakIt(rig);
      // Read straight after the break, this is the upper limit for the reported time; the lower
      // one is 0.5 s, where a launched rig stands when its constructor returns.
      const double when = rig.now();
      auto broken = rig.takeViolation();
      // Fatal on purpose: the lines below dereference the result. A failure here also ends the
      // loop, so later rows are not tried.
      ASSERT_TRUE(broken);
      EXPECT_EQ(broken->invariant, c.invariant);
      EXPECT_NE(broken->seen.find(c.seen), std::string::npos) << broken->seen;
      EXPECT_LE(broken->seconds, when);
      EXPECT_GE(broken->seconds, 0.5);
      c.putRight(rig);
      // Time must pass for the checks to run again. The first violation was already taken, so
      // anything found now is new.
      rig.runFor(0.5);
      EXPECT_FALSE(rig.takeViolation()) << "put right";
    }
    {
      Rig rig(kDemoWorld);
      c.keepIt(rig);
      rig.runFor(0.5);
      auto broken = rig.takeViolation();
      // The streamed text is evaluated only when the expectation fails, so describe() is not
      // called on an empty result.
      EXPECT_FALSE(broken) << broken->describe();
    }
  }
  std::set<std::string> all;
  for (const auto& invariant : check::Invariants()) {
    all.insert(invariant.name);
    EXPECT_FALSE(invariant.message.empty()) << invariant.name;
  }
  // Equality works both ways: an invariant without a row fails, and so does a row whose name no
  // invariant has.
  EXPECT_EQ(covered, all) << "every invariant has a case";
}

TEST(Invariants, AViolationNamesTheInvariantTheTimeAndWhatWasSeen) {
  check::Violation v{"no finger left down", 1.25, "a posted finger is down"};
  EXPECT_EQ(v.describe(), "no finger left down broken at 1.250 s: a posted finger is down");
}

// The break lasts 0.25 s and is over before anyone asks. With checks after every item it is still
// reported; without them takeViolation() finds nothing.
TEST(Invariants, CheckedAfterEveryMainItemAPassingBreakIsCaughtAtItsTime) {
  for (bool everyItem : {true, false}) {
    SCOPED_TRACE(everyItem);
    Rig rig({.world = kDemoWorld, .checkEveryItem = everyItem});
    rig.postTouchForTest(kDFRFingerDown, 80);  // at 0.5 s, lifted 0.25 s later
    rig.runFor(0.25);
    rig.postTouchForTest(kDFRFingerUp, 80);
    auto broken = rig.takeViolation();
    EXPECT_EQ(static_cast<bool>(broken), everyItem);
    if (broken) {
      EXPECT_EQ(broken->invariant, "no finger left down");
      // The time is that of the break, 0.5 s, not the 0.75 s at which it is asked for.
      EXPECT_DOUBLE_EQ(broken->seconds, 0.5);
    }
  }
}

// The violation is never taken, so the rig itself has to report it, at the latest when it is
// destroyed at the end of the block. The macro wants exactly one non-fatal failure containing this
// text.
TEST(Invariants, TheRigReportsABrokenInvariantAsAFailureOfItsTest) {
  EXPECT_NONFATAL_FAILURE(
      {
        Rig rig(kDemoWorld);
        rig.setTouchInProgressForTest(true);
      },
      "invariant touch flag clear without a touch broken at 0.500 s: gTouchInProgress=true");
}

TEST(Invariants, NothingIsCheckedBeforeMireloStarts) {
  Rig rig({.world = kDemoWorld, .launch = false});
  // The same call breaks the cursor invariant in the table above; here it passes because Mirelo
  // was not launched.
  rig.onMain([] { CGDisplayHideCursor(CGMainDisplayID()); });
  EXPECT_FALSE(rig.takeViolation());
  rig.onMain([] { CGDisplayShowCursor(CGMainDisplayID()); });
}

}  // namespace
