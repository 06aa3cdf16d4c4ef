// Typing and the input method's candidates, presses through accessibility in place of
// touches on the shield, and finger operation.
#include <gtest/gtest.h>

#include "arbitration/ShieldView.h"
#include "dock/host/DockHost.h"
#include "platform/UserDefaults.h"
#include "support/BarApps.h"

using bar_apps::kRoles;
using bar_apps::kTunes;
using bar_apps::LogTimes;
using testing_support::Rig;
using testing_support::RigOptions;
using testing_support::WorldWith;

namespace {

const std::string kShows = R"({"defaults": {"ShowCandidatesWhileTyping": true}})";

// Editor in front whose bar also holds a disclosure triangle (title and description
// given), folded or open, at 200 ... 230.
std::string WithTriangle(const std::string& title, const std::string& description, bool open) {
  return WorldWith(
      bar_apps::World(""),
      R"({"apps": [{"name": "Editor", "bundleID": "com.example.editor", "frontmost": true,
          "bar": {"children": [{"name": "save", "title": "Save", "frame": [8, 72]},
            {"name": "group", "kind": "group", "frame": [180, 100], "children": [
              {"name": "toggle", "kind": "disclosureTriangle", "frame": [200, 30], "title": ")" +
          title + R"(", "description": ")" + description + R"(", "value": )" +
          (open ? "true" : "false") + R"(}]}]}}],
          "defaults": {"ShowCandidatesWhileTyping": true}})");
}

// Tunes' bar covered by the shield over Editor.
struct ShieldRig : Rig {
  explicit ShieldRig(const std::string& more = kShows, const std::string& changes = "{}")
      : Rig(RigOptions{
            .world = WorldWith(
                bar_apps::World(WorldWith(kTunes, R"({"presentAt": [0.2]})"), kRoles, more),
                changes),
            .settle = 2.5}) {}
};

}  // namespace

TEST(Typing, KeysCountAsTypingUnlessCommandOrControlIsHeld) {
  struct Case {
    const char* modifiers;
    bool counts;
  };
  for (const Case& c : {Case{"[]", true}, Case{R"(["shift"])", true}, Case{R"(["option"])", true},
                        Case{R"(["command"])", false}, Case{R"(["control"])", false},
                        Case{R"(["command", "shift"])", false}}) {
    SCOPED_TRACE(c.modifiers);
    Rig rig(bar_apps::World("", "{}", kShows));
    rig.step(R"({"key": "a", "modifiers": )" + std::string(c.modifiers) + "}");
    EXPECT_EQ(rig.delegate()->isTyping(), c.counts);
    EXPECT_EQ(rig.logHas("typing: keeping the regular bar with the candidates"), c.counts);
  }
}

TEST(Typing, WithoutTheSettingKeysAreNoTyping) {
  Rig rig(bar_apps::World(""));
  rig.step(R"({"key": "a"})", 0.5);
  EXPECT_FALSE(rig.delegate()->isTyping());
  EXPECT_EQ(rig.delegate()->lastTyping, 0);
  EXPECT_FALSE(rig.logHas("typing"));
}

TEST(Typing, TypingEndsFourSecondsAfterTheLastKeyAtTheNextRoleTick) {
  Rig rig(bar_apps::World("", "{}", kShows));
  rig.step(R"({"key": "a"})");
  const double typed = rig.now();
  rig.runFor(6);
  auto over = LogTimes(rig, "typing over");
  ASSERT_EQ(over.size(), 1u);
  EXPECT_GE(over[0], typed + 4);
  EXPECT_LE(over[0], typed + 5.01);
}

TEST(Typing, TurningTheSettingOffEndsTypingAtOnce) {
  Rig rig(bar_apps::World("", "{}", kShows));
  rig.step(R"({"key": "a"})");
  ASSERT_TRUE(rig.delegate()->isTyping());
  rig.step(R"({"menu": ["打字时显示输入法候选"]})");
  EXPECT_TRUE(rig.logHas("typing over"));
  EXPECT_EQ(rig.delegate()->lastTyping, 0);
  EXPECT_FALSE(NSUserDefaults::standardUserDefaults().boolForKey("ShowCandidatesWhileTyping"));
  EXPECT_TRUE(rig.transcriptHas("“打字时显示输入法候选” ✓"));
  rig.step(R"({"menu": ["打字时显示输入法候选"]})");
  EXPECT_TRUE(NSUserDefaults::standardUserDefaults().boolForKey("ShowCandidatesWhileTyping"));
}

TEST(Typing, AFoldedCandidateStripIsOpenedOnceAnOpenOneIsLeftAlone) {
  struct Case {
    const char* title;
    const char* description;
    bool open;
    bool pressed;
  };
  for (const Case& c :
       {Case{"", "Show Candidates", false, true}, Case{"候选", "", false, true},
        Case{"", "Show Candidates", true, false},
        // The marker words are compared case by case.
        Case{"", "show candidates", false, false}, Case{"More", "Options", false, false}}) {
    SCOPED_TRACE(std::string(c.title) + "/" + c.description);
    Rig rig(WithTriangle(c.title, c.description, c.open));
    rig.step(R"({"key": "a"})", 0.2);
    EXPECT_EQ(rig.logHas("opened the candidate bar of Editor"), c.pressed);
    EXPECT_EQ(rig.element("toggle").value > 0.5, c.open || c.pressed);
  }
}

TEST(Typing, TheCandidateStripIsLookedForAtMostEveryHalfSecond) {
  Rig rig(WithTriangle("", "Candidates", false));
  rig.step(R"({"key": "a"})", 0.1);
  ASSERT_EQ(rig.logLinesWith("opened the candidate bar").size(), 1u);
  // Folded again by a finger; a key 0.3 s after the first does not look.
  rig.step(R"({"tap": 215})", 0.1);
  ASSERT_LT(rig.element("toggle").value, 0.5);
  rig.step(R"({"key": "b"})", 0.1);
  EXPECT_EQ(rig.logLinesWith("opened the candidate bar").size(), 1u);
  rig.runFor(0.3);
  rig.step(R"({"key": "c"})", 0.1);
  EXPECT_EQ(rig.logLinesWith("opened the candidate bar").size(), 2u);
}

TEST(Typing, AFingerOnTheShieldPressesWhatLiesUnderItThroughAccessibility) {
  struct Case {
    double x;
    const char* log;
    const char* transcript;
  };
  for (const Case& c : {Case{40, "pressed “Save” at x=40 through accessibility (0)",
                             "Editor: “Save” pressed through accessibility"},
                        // Past Editor's bar, the Control Strip's buttons.
                        Case{1050, "pressed “siri” at x=1050 through accessibility (0)",
                             "ControlStrip: “siri” pressed through accessibility"},
                        Case{400, "nothing to press at x=400", nullptr}}) {
    SCOPED_TRACE(c.x);
    ShieldRig rig;
    ASSERT_TRUE(rig.delegate()->shieldUp);
    rig.step(R"({"tap": )" + std::to_string(c.x) + "}", 0.2);
    EXPECT_TRUE(rig.transcriptHas("finger 1 down at x=" + std::to_string(static_cast<int>(c.x)) +
                                  ".0 on Mirelo bar “shield”"));
    EXPECT_TRUE(rig.logHas(c.log));
    if (c.transcript) {
      EXPECT_TRUE(rig.transcriptHas(c.transcript));
    }
  }
}

// Only a finger that begins on the shield presses: a second finger landing while the
// first rests (its event also holds the resting finger) presses once, under itself, and
// a finger moving presses nothing.
TEST(Typing, OnlyAFingerThatBeginsOnTheShieldPresses) {
  ShieldRig rig;
  ASSERT_TRUE(rig.delegate()->shieldUp);
  rig.script(R"([{"finger": "down", "x": 40, "id": 1},
                  {"at": 0.2, "finger": "move", "x": 44, "id": 1},
                  {"at": 0.4, "finger": "down", "x": 1050, "id": 2},
                  {"at": 0.6, "finger": "up", "id": 2},
                  {"at": 0.7, "finger": "up", "id": 1}])",
             0.2);
  EXPECT_EQ(LogTimes(rig, "through accessibility").size(), 2u) << rig.machine().log();
  EXPECT_EQ(LogTimes(rig, "pressed “Save” at x=40").size(), 1u);
  EXPECT_EQ(LogTimes(rig, "pressed “siri” at x=1050").size(), 1u);
}

// What the shield's view passes on of a touch event's touches: the x of each direct
// touch that begins, nothing of the others.
TEST(Typing, TheShieldViewReportsOnlyDirectTouchesThatBegin) {
  struct Case {
    const char* what;
    NSTouchPhase phase;
    NSTouchType type;
    bool reported;
  };
  const Case cases[] = {
      {"direct, beginning", NSTouchPhase::Began, NSTouchType::Direct, true},
      {"direct, moving", NSTouchPhase::Moved, NSTouchType::Direct, false},
      {"direct, resting", NSTouchPhase::Stationary, NSTouchType::Direct, false},
      {"direct, ending", NSTouchPhase::Ended, NSTouchType::Direct, false},
      {"direct, cancelled", NSTouchPhase::Cancelled, NSTouchType::Direct, false},
      {"indirect, beginning", NSTouchPhase::Began, NSTouchType::Indirect, false},
      {"indirect, moving", NSTouchPhase::Moved, NSTouchType::Indirect, false},
  };
  ShieldView view(CGRect(0, 0, 1085, 30));
  std::vector<double> reported;
  view.setTouched([&](double x) { reported.push_back(x); });
  // Each case alone, then all of them in one event.
  NSEvent all;
  all.type = NSEventType::DirectTouch;
  double x = 10;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NSTouch touch;
    touch.phase = c.phase;
    touch.type = c.type;
    touch.locationInWindow = CGPoint{x, 15};
    NSEvent event;
    event.type = NSEventType::DirectTouch;
    event.touches = {touch};
    reported.clear();
    view.touchesBeganWithEvent(event);
    EXPECT_EQ(reported, c.reported ? std::vector<double>{x} : std::vector<double>{});
    all.touches.push_back(touch);
    x += 10;
  }
  reported.clear();
  view.touchesBeganWithEvent(all);
  EXPECT_EQ(reported, std::vector<double>{10});
}

// A failed request for an element's action names says nothing about what the element
// does: it is not pressed (the machine leaves a stale answer in the failed request's
// value), and the search goes on to the other applications.
TEST(Typing, AnElementWhoseActionNamesCannotBeReadIsNotPressed) {
  std::string editor = bar_apps::kEditor;
  const std::string front = R"("frontmost": true)";
  editor.replace(editor.find(front), front.size(),
                 front + R"(, "failingRequests": ["actionNames"])");
  Rig rig(RigOptions{.world = WorldWith(R"({"apps": [)" + editor + "," +
                                            WorldWith(kTunes, R"({"presentAt": [0.2]})") +
                                            R"(], "defaults": {"BarAppRoles": )" + kRoles + "}}",
                                        kShows),
                     .settle = 2.5});
  ASSERT_TRUE(rig.delegate()->shieldUp);
  rig.step(R"({"tap": 40})", 0.2);
  EXPECT_TRUE(rig.transcriptHas("Editor failed the accessibility request actionNames"));
  EXPECT_TRUE(rig.logHas("nothing to press at x=40"));
  EXPECT_FALSE(rig.logHas("pressed “Save”"));
  EXPECT_FALSE(rig.transcriptHas("“Save” pressed through accessibility"));
  rig.step(R"({"tap": 1050})", 0.2);
  EXPECT_TRUE(rig.logHas("pressed “siri” at x=1050 through accessibility (0)"));
}

TEST(Typing, AClickOnTheBarWhileTypingUnderTheShieldIsAPressNotATouch) {
  ShieldRig rig;
  rig.step(R"({"key": "a"})");
  rig.enterAt(40);
  rig.runFor(0.3);
  ASSERT_TRUE(rig.delegate()->typingHover);
  EXPECT_TRUE(rig.logHas("onto the bar while typing: keeping the regular bar"));
  rig.step(R"({"click": "left"})", 0.3);
  EXPECT_TRUE(rig.logHas("pressed “Save” at x=40 through accessibility (0)"));
  EXPECT_TRUE(rig.posted().empty());
}

// Found by the soak (a wheel turned over the bar while typing under the shield, while
// an info application's answer was awaited, or while its bar was kept, posted strokes
// that landed on the shield, which pressed what lay under them).
TEST(Typing, TheWheelWhileTypingUnderTheShieldPostsNoStroke) {
  const std::string editor = R"(
    {"name": "Editor", "bundleID": "com.example.editor", "frontmost": true, "bar": {"children": [
      {"name": "save", "title": "Save", "frame": [8, 72]},
      {"name": "names", "kind": "scrubber", "frame": [100, 300], "itemCount": 50, "itemWidth": 60}
    ]}})";
  for (bool typing : {true, false}) {
    SCOPED_TRACE(typing);
    Rig rig(RigOptions{.world = WorldWith(R"({"apps": [)" + editor + "," +
                                              WorldWith(kTunes, R"({"presentAt": [0.2]})") +
                                              R"(], "defaults": {"BarAppRoles": )" + kRoles + "}}",
                                          kShows),
                       .settle = 2.5});
    ASSERT_TRUE(rig.delegate()->shieldUp);
    if (typing) rig.step(R"({"key": "a"})");
    rig.enterAt(200);
    rig.runFor(0.5);
    ASSERT_EQ(rig.delegate()->typingHover, typing);
    rig.step(R"({"wheel": [0, 5], "precise": false, "steps": 3, "over": 0.1})", 1);
    EXPECT_EQ(rig.logHas("wheel ignored at x=200: the shield is up"), typing);
    EXPECT_EQ(rig.posted().empty(), typing);  // without typing, the scrubber scrolls
    EXPECT_FALSE(rig.logHas("through accessibility"));
  }
}

// Found by the soak (a click while an info bar was kept under the shield posted a touch
// that landed on the shield): the click presses through accessibility, the kept info
// bar first.
TEST(Typing, AClickWhileAnInfoBarIsKeptUnderTheShieldIsAPressNotATouch) {
  Rig rig(RigOptions{
      .world = bar_apps::World(
          bar_apps::kWeather + "," + WorldWith(kTunes, R"({"presentAt": [0.2]})"), kRoles),
      .settle = 2.5});
  rig.step(R"({"cooperate": "Weather", "holdOver": [[150, 250]]})");
  ASSERT_TRUE(rig.delegate()->shieldUp);
  rig.enterAt(200);
  rig.runFor(0.3);
  ASSERT_TRUE(rig.delegate()->infoHover);
  rig.step(R"({"click": "left", "hold": 0.05})", 0.3);
  EXPECT_TRUE(rig.posted().empty());
  EXPECT_TRUE(rig.logHas("pressed “Today” at x=200 through accessibility (0)"));
  EXPECT_TRUE(rig.transcriptHas("Weather: “Today” pressed through accessibility"));
}

TEST(FingerOperation, ATapOnTheDocksTrayOperatesTheBarsForAMinute) {
  ShieldRig rig(kShows, R"({"defaults": {"DockEnabled": true}})");
  auto d = rig.delegate();
  ASSERT_TRUE(d->shieldUp);
  rig.onMain([&] { d->dock->onTrayTapped(); });
  const double began = rig.now();
  EXPECT_TRUE(d->isOperating());
  EXPECT_FALSE(d->shieldUp);
  EXPECT_TRUE(d->dock->isWanted());
  EXPECT_EQ(d->postedOperating, true);
  rig.runFor(30);
  EXPECT_TRUE(d->isOperating());
  EXPECT_FALSE(d->shieldUp) << "the operate bars stay up";
  rig.runFor(31.1);
  auto over = LogTimes(rig, "finger operation over");
  ASSERT_EQ(over.size(), 1u);
  EXPECT_GE(over[0], began + 60);
  EXPECT_LE(over[0], began + 61.01);
  EXPECT_FALSE(d->isOperating());
  EXPECT_TRUE(d->shieldUp) << "idle again: Tunes goes under the shield";
}

TEST(FingerOperation, TheMouseMovingMoreThanTwoSecondsInEndsIt) {
  ShieldRig rig;
  auto d = rig.delegate();
  rig.onMain([&] { d->dock->onTrayTapped(); });
  rig.runFor(1);
  rig.step(R"({"move": [5, 0]})");
  EXPECT_NE(d->fingerOperateUntil, 0) << "too soon to end it";
  rig.runFor(1.1);
  rig.step(R"({"move": [5, 0]})");
  EXPECT_EQ(d->fingerOperateUntil, 0);
  EXPECT_TRUE(rig.logHas("finger operation over"));
}
