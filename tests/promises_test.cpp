// Mirelo's promises about a whole session: each one broken on purpose is caught and
// named, the same case done the program's way passes; and the forms of the log's lines
// as read from the program's sources.
#include "check/Promises.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "app/AppDelegate.h"
#include "app/Log.h"
#include "check/LogForms.h"
#include "platform/Dispatch.h"
#include "platform/TouchBar.h"
#include "platform/Window.h"
#include "support/Rig.h"

using testing_support::kDemoWorld;
using testing_support::Rig;

namespace {

// A job that started before `press` changes the frames the program reads 0.2 s later.
void LateFrames(Rig& rig, bool press) {
  // The order matters: the job is queued first and sleeps 0.2 s. A press released after 50 ms
  // becomes a tap, finger down at 60 ms and up at 120 ms, so the whole touch falls between the
  // job's start and its result at about 200 ms.
  rig.enterAt(170);
  auto d = rig.delegate();
  rig.onMain([d] {
    DispatchGlobalAsync(DispatchQoS::UserInitiated, [d] {
      ThreadSleep(0.2);
      // The frames are assigned on the main queue, and the captured pointer keeps the delegate
      // alive until then.
      DispatchMainAsync([d] { d->buttonFrames = std::vector<CGRect>{CGRect(1, 0, 2, 30)}; });
    });
  });
  if (press) {
    rig.button(true, 0.05);
    rig.button(false);
  }
  rig.runFor(0.5);
}

// A job that starts while a press's touch is pending (or, done right, after it) changes
// the frames the program reads when it lands, after the touch.
void FramesFromATouch(Rig& rig, bool touching) {
  // Here the press comes first. The job starts about 20 ms into it, before the tap's finger goes
  // down at 60 ms, and its result lands at about 220 ms, after the finger went up at 120 ms.
  // Without `touching` there is no press at all, just the same job and the same change of frames.
  rig.enterAt(170);
  auto d = rig.delegate();
  if (touching) rig.button(true, 0.02);
  rig.onMain([d] {
    DispatchGlobalAsync(DispatchQoS::UserInitiated, [d] {
      ThreadSleep(0.2);
      DispatchMainAsync([d] { d->buttonFrames = std::vector<CGRect>{CGRect(1, 0, 2, 30)}; });
    });
  });
  if (touching) rig.button(false);
  // Long enough for the tap to end and for the job's result to land before the promises are asked.
  rig.runFor(0.5);
}

// One promise with two acts, each run on a rig of its own. The first must make the promise report,
// the second must not, so a check that reports everything fails as surely as one that reports
// nothing.
struct Case {
  const char* promise;
  std::function<void(Rig&)> breakIt;
  std::function<void(Rig&)> keepIt;
  // Searched for within the report, so the times and positions around it need not be spelled out.
  const char* seen;  // a piece of what the promise reports
};

const std::vector<Case>& Cases() {
  // Static so that the panel outlives the closure that makes it: it has to be still there when the
  // promises are checked after the run. The closures can use it without capturing it.
  static std::shared_ptr<NSPanel> panel;
  static const std::vector<Case> cases = {
      {"cursor shown and panel gone off the bar",
       [](Rig& r) {
         r.onMain([] {
           panel = std::make_shared<NSPanel>(CGRect(0, 0, 1440, 90),
                                             NSWindowStyleMaskNonactivatingPanel,
                                             NSBackingStoreType::Buffered, false);
           // The pointer never enters the bar in this case, so a panel on screen is one too many.
           panel->setLevel(1000);
           panel->orderFrontRegardless();
         });
       },
       [](Rig& r) {
         // Entering and then leaving upwards takes the program through its own way of putting the
         // panel away.
         r.enterAt(500);
         r.onMain([&] { r.world().movePointer(0, -300); });
       },
       "a panel still catches the mouse"},
      {"moving up leaves the bar",
       [](Rig& r) {
         r.enterAt(500);
         // Set down up there without a movement the program could see.
         r.placePointer({700, 400});
       },
       [](Rig& r) {
         r.enterAt(500);
         r.onMain([&] { r.world().movePointer(0, -300); });
       },
       "is still on the bar"},
      {"no finger down at the end", [](Rig& r) { r.postTouchForTest(kDFRFingerDown, 80); },
       [](Rig& r) { r.postDownAndUpForTest(80); }, "still down"},
      {"every finger-down has its finger-up",
       [](Rig& r) {
         // The second down comes with no up between them. The closing up leaves no finger down, so
         // what remains wrong is the pairing and not the end state.
         r.postTouchForTest(kDFRFingerDown, 80);
         r.postTouchForTest(kDFRFingerDown, 90);
         r.postTouchForTest(kDFRFingerUp, 90);
       },
       [](Rig& r) {
         r.postDownAndUpForTest(80);
         r.postDownAndUpForTest(90);
       },
       "a second finger-down (x=90.0"},
      {"no touch off the bar", [](Rig& r) { r.postDownAndUpForTest(80); },
       [](Rig& r) {
         // The pointer enters the bar before the click, whereas the broken case posts the same
         // touch with the pointer never on the bar. The half second covers the tap, whose finger
         // goes up at 120 ms.
         r.enterAt(80);
         r.step(R"({"click": "left", "hold": 0.02})", 0.5);
       },
       "a finger-down (x=80.0 at 0.5"},
      {"no picture under a finger",
       [](Rig& r) {
         // The finger goes down before the capture starts and is lifted 0.3 s later, so the
         // picture is taken under it.
         r.postTouchForTest(kDFRFingerDown, 80);
         r.startCaptureForTest();
         r.runFor(0.3);
         r.postTouchForTest(kDFRFingerUp, 80);
       },
       [](Rig& r) {
         // The same steps in the other order: the capture has its 0.3 s first, and the finger
         // follows.
         r.startCaptureForTest();
         r.runFor(0.3);
         r.postDownAndUpForTest(80);
       },
       "took a picture while a posted finger was down"},
      {"placements the bar knows", [](Rig& r) { r.onMain([] { DFRPlacementIsVisible(2); }); },
       [](Rig& r) { r.onMain([] { DFRPlacementIsVisible(kDFRPlacementControlStrip); }); },
       "placement 2 named 1 time(s) to visible"},
      {"no stale background result", [](Rig& r) { LateFrames(r, true); },
       [](Rig& r) { LateFrames(r, false); }, "the result of a job that began before a touch"},
      {"no frames read across a touch", [](Rig& r) { FramesFromATouch(r, true); },
       [](Rig& r) { FramesFromATouch(r, false); },
       "a job that ran while a touch was pending changed the bar's frames from"},
      {"log lines in the program's forms",
       [](Rig& r) { r.onMain([] { LogLine("a line the program never writes"); }); },
       [](Rig& r) { r.onMain([] { Log("enter bar at x=%.0f", 12.0); }); },
       "is in no form the program writes"},
  };
  return cases;
}

// Leaves the rig as its end expects it: no finger left down, and the invariants these
// cases break on purpose forgotten.
void PutRight(Rig& rig) {
  // Lifts only a finger that is down, since an up of its own would be one more touch without its
  // partner.
  if (rig.world().bar.fingerIsDown(0)) rig.postTouchForTest(kDFRFingerUp, 80);
  // The violation is taken and dropped. It comes after the lift so that the rig's end finds
  // neither.
  rig.takeViolation();
}

// One promise after a run made by `act` on the demo machine: what it saw broken, if
// anything (the others may be broken too, by the same act).
std::optional<std::string> PromiseAfter(const std::string& promise,
                                        const std::function<void(Rig&)>& act) {
  // Not launched yet, so that the oracle is attached before the program does anything and sees the
  // session from its first event.
  Rig rig({.world = kDemoWorld, .launch = false});
  check::SessionOracle oracle(rig.machine());
  rig.launch();
  act(rig);
  // Lets delayed steps and background jobs started by the act finish before the oracle is asked.
  rig.runFor(0.5);
  std::optional<std::string> seen;
  for (const auto& broken : oracle.brokenPromises())
    if (broken.invariant == promise) seen = broken.seen;
  // Has to wait until the promises were read: lifting the finger earlier would mend the very case
  // that leaves it down.
  PutRight(rig);
  return seen;
}

TEST(Promises, EachBrokenOnPurposeIsCaughtAndTheSameCaseDoneRightPasses) {
  std::set<std::string> covered;
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.promise);
    covered.insert(c.promise);
    auto broken = PromiseAfter(c.promise, c.breakIt);
    // Ends the test when nothing was reported, because the next line dereferences the result.
    ASSERT_TRUE(broken);
    EXPECT_NE(broken->find(c.seen), std::string::npos) << *broken;
    auto kept = PromiseAfter(c.promise, c.keepIt);
    // The message is evaluated only when the check fails, and then `kept` does hold a value.
    EXPECT_FALSE(kept) << *kept;
  }
  std::set<std::string> all;
  for (const auto& promise : check::SessionPromises()) {
    all.insert(promise.name);
    EXPECT_FALSE(promise.message.empty()) << promise.name;
  }
  // Equality works both ways: it fails for a promise without a case and for a case whose name the
  // oracle does not know.
  EXPECT_EQ(covered, all) << "every promise has a case";
}

TEST(Promises, TheFirstBrokenInvariantComesBeforeThePromises) {
  Rig rig({.world = kDemoWorld, .launch = false});
  check::SessionOracle oracle(rig.machine());
  rig.launch();
  // One act breaks both kinds of rule, which is what makes the order of reporting visible.
  rig.postTouchForTest(kDFRFingerDown, 80);  // left down: an invariant and a promise
  auto broken = oracle.finish();
  ASSERT_TRUE(broken);
  EXPECT_EQ(broken->invariant, "no finger left down");
  // Asked separately, the promises report a break too, so `finish` named the invariant because it
  // comes first and not because it was alone.
  EXPECT_TRUE(oracle.checkPromises());
  PutRight(rig);
}

// A whole session done right keeps them all.
TEST(Promises, ASessionOnTheBarKeepsThemAll) {
  Rig rig({.world = kDemoWorld, .launch = false});
  check::SessionOracle oracle(rig.machine());
  rig.launch();
  rig.enterAt(170);
  // A tap of 20 ms, a press held from 0.3 to 0.8 s that moves 40 points and so becomes a drag, a
  // right click, and last a move up off the bar. Each step starts after the touch before it has
  // ended.
  rig.script(R"([{"click": "left", "hold": 0.02}, {"at": 0.3, "press": "left"},
                 {"at": 0.5, "move": [40, 0], "steps": 4}, {"at": 0.8, "release": "left"},
                 {"at": 1.5, "click": "right"}, {"at": 2, "move": [0, -300], "steps": 5}])",
             1);
  auto broken = oracle.finish();
  EXPECT_FALSE(broken) << broken->describe();
  // The oracle must have recorded as many touches as the rig saw; one that missed some could find
  // nothing broken for the wrong reason.
  EXPECT_EQ(oracle.record().posted.size(), rig.posted().size());
  EXPECT_TRUE(oracle.record().movedAway);
}

// ---- the forms of the log's lines

TEST(LogForms, AMessageIsInTheFormOfAFormatOrNot) {
  struct Case {
    const char* format;
    const char* message;
    bool inForm;
  };
  // The whole message has to fit, with the literal text around each value. A number must look as
  // its conversion prints it: %.0f takes -3 but not 12.5, and %lu takes no minus sign. %@ takes
  // any text, yet the closing bracket after it is still required.
  const std::vector<Case> cases = {
      {"enter bar at x=%.0f", "enter bar at x=12", true},
      {"enter bar at x=%.0f", "enter bar at x=-3", true},
      {"enter bar at x=%.0f", "enter bar at x=12.5", false},
      {"enter bar at x=%.0f", "enter bar at x=nan", false},
      {"enter bar at x=%.0f", "enter bar at x=(missing)", false},
      {"enter bar at x=%.0f", "enter bar at x=", false},
      {"enter bar at x=%.0f", "enter bar at x=12 and more", false},
      {"cursor on the Dock (its left edge at bar x=%.1f), %lu targets",
       "cursor on the Dock (its left edge at bar x=-20.5), 3 targets", true},
      {"cursor on the Dock (its left edge at bar x=%.1f), %lu targets",
       "cursor on the Dock (its left edge at bar x=-20.5), -3 targets", false},
      {"post %@ at x=%.0f [%@]", "post tap at x=70 [bar at 420 nits, status 0, 601 s since a key]",
       true},
      {"post %@ at x=%.0f [%@]", "post tap at x=70 [bar at 420 nits", false},
      {"scrollingDelta=(%g, %g)", "scrollingDelta=(0.5, -1e+20)", true},
      {"scrollingDelta=(%g, %g)", "scrollingDelta=(inf, 0)", false},
      {"lines=%lld", "lines=-12", true},
      {"%d%% done", "50% done", true},
      {"%d%% done", "50 done", false},
      {"%@, choosing the surface again", "cursor is covered, choosing the surface again", true},
      {"%@, choosing the surface again", "cursor is covered", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(check::InForm(c.message, c.format), c.inForm) << c.format << " / " << c.message;
}

TEST(LogForms, TheFormatsAreTheFirstArgumentsOfTheLogCalls) {
  // The raw string needs its own delimiter because the sample contains a parenthesis followed by a
  // quote, which would end a plain one.
  const std::string source = R"src(
    Log("enter bar at x=%.0f", x);
    Log("wheel event with an implausible distance: precise=%d "
        "lines=%lld", p, l);
    Log(found ? "beacon confirmed" : "beacon not found in the picture");
    // Log("in a comment");
    /* Log("in another") */
    FormatLog("not a log line %d", 1);
    LogLine(text);
    std::string s = "Log(\"inside a string\")";
    constexpr long kBig = 1'000'000;
    Log("after a number with separators");
  )src";
  // The formats come in source order. Adjacent literals are joined into one, and a conditional
  // first argument yields both of its strings. Calls in comments or inside a string, and calls to
  // other functions, yield none.
  EXPECT_EQ(check::LogForms::FormatsIn(source),
            (std::vector<std::string>{"enter bar at x=%.0f",
                                      "wheel event with an implausible distance: precise=%d "
                                      "lines=%lld",
                                      "beacon confirmed", "beacon not found in the picture",
                                      "after a number with separators"}));
}

TEST(LogForms, TheProgramsFormsAreReadFromItsSources) {
  const auto& forms = check::LogForms::Program();
  const auto& f = forms.formats();
  // A sample looked up by value, so forms can be added or reordered in the sources without
  // touching this test.
  for (const char* expected :
       {"enter bar at x=%.0f", "leave bar", "beacon confirmed", "post %@ at x=%.0f [%@]"})
    EXPECT_NE(std::find(f.begin(), f.end(), expected), f.end()) << expected;
  // No form takes any line at all.
  EXPECT_FALSE(forms.matches("a line the program never writes"));
  // The counterpart of the check above: a matcher that refused every line would pass that one and
  // fail here.
  EXPECT_TRUE(forms.matches("leave bar"));
}

}  // namespace
