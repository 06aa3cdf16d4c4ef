// Start-up, the status menu, the login item and termination, end to end on the
// simulated MacBook Pro.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "dock/host/DockHost.h"
#include "pointer/CursorView.h"
#include "support/Rig.h"

using testing_support::Rig;

namespace {

// Starts the program on a simulated machine with a virtual clock and checks what the start, the
// menu and the quit leave behind. A Rig takes the world as JSON text, the program's arguments and
// the seconds to let pass; the tests then read the delegate's state, the log and the transcript.
// Table tests build a new Rig for each row, so no row starts from another's state. Tests that act
// after the start choose a menu item first and then compare the check mark with the state behind
// it.
TEST(Launch, WaitsForABarThatAppearsAtTheFourthLook) {
  Rig rig({.world = R"({"bar": {"appearsAfter": 3}})", .settle = 10});
  sim::Machine& m = rig.machine();
  // Three looks fail and the fourth succeeds. With the looks a second apart from time 0, the
  // fourth falls at 3 s, the number in the log line; the 10 s of settling leave ample room for it.
  EXPECT_TRUE(rig.logHas("the Touch Bar is there after 3 s"));
  EXPECT_TRUE(rig.logHas("launch: accessibility trusted=1, bar {{0, 0}, {1085, 30}}")) << m.log();
  ASSERT_TRUE(rig.delegate());
  EXPECT_TRUE(rig.delegate()->enabled);
  EXPECT_EQ(rig.delegate()->barRect, CGRect(0, 0, 1085, 30));
}

TEST(Launch, ABarPresentAtOnceLogsNoWait) {
  Rig rig({.settle = 1});
  sim::Machine& m = rig.machine();
  // The text stops before the number of seconds, so a wait of any length would be caught.
  EXPECT_FALSE(rig.logHas("the Touch Bar is there after"));
  EXPECT_TRUE(rig.logHas("launch: accessibility trusted=1"));
  // The log file is the regular one, its lines stamped in reference-date seconds.
  EXPECT_EQ(m.logPath().filename(), "Mirelo.log");
  // Searching backwards from position 0 can match only at the start, which makes this a prefix
  // test. The stamp is the machine's start time plus the virtual seconds elapsed, so .000 on this
  // value puts the launch line at time 0.
  EXPECT_EQ(m.log().rfind("788950800.000 launch:", 0), 0u) << m.log();
}

TEST(Launch, WithoutABarTheAlertShowsAfterTheLastLookAndTheProgramEnds) {
  // Settling ends at 29.5 s, half a second before the alert is due at 30 s, so the program must
  // still be running here. Running on to 40 s then covers both the alert and the exit.
  Rig rig({.world = R"({"bar": {"appearsAfter": "never"}})", .settle = 29.5});
  sim::Machine& m = rig.machine();
  EXPECT_FALSE(m.exited());
  m.runUntil(40);
  EXPECT_TRUE(m.exited());
  EXPECT_EQ(m.exitStatus(), 0);
  auto alerts = m.transcript().matching(
      "alert “没有找到 Touch Bar” / “Mirelo 只能在带 Touch Bar 的 MacBook Pro 上使用。”");
  ASSERT_EQ(alerts.size(), 1u);
  // Transcript lines begin with the time, padded on the left and with three decimals, so this
  // prefix pins the alert to exactly 30 s.
  EXPECT_EQ(alerts[0].rfind("   30.000", 0), 0u) << alerts[0];
}

TEST(Launch, WithoutTrustTheUserIsAskedAndTheStartGoesOn) {
  Rig rig({.world = R"({"trusted": false})", .settle = 1});
  sim::Machine& m = rig.machine();
  // Missing trust does not stop the search for the bar: the same line reports trusted=0 together
  // with the bar's full rectangle.
  EXPECT_TRUE(rig.logHas("launch: accessibility trusted=0, bar {{0, 0}, {1085, 30}}"));
  EXPECT_TRUE(m.transcript().contains("the system asks the user to let Mirelo use accessibility"));
  EXPECT_TRUE(rig.delegate()->statusItem);
}

TEST(Launch, TheStartSetsUpTheBarAndTheConnection) {
  Rig rig({.settle = 1});
  auto& w = rig.world();
  // An accessory application, as the other processes see it: no Dock icon, not among
  // the applications the user switches between.
  EXPECT_EQ(w.programApp->policy, NSApplicationActivationPolicy::Accessory);
  EXPECT_TRUE(rig.transcriptHas("Mirelo's activation policy: accessory"));
  EXPECT_FALSE(w.bar.closeBoxShown);
  EXPECT_EQ(w.bar.connectionProperties.at("SetsCursorInBackground"), PlistValue(true));
  auto d = rig.delegate();
  // The checks below call through these pointers, so a null one has to end the test here.
  ASSERT_TRUE(d->liveView && d->coverView && d->coverRow && d->touchBar && d->shieldBar);
  EXPECT_EQ(d->liveView->frame(), CGRect(0, 0, 1085, 30));
  EXPECT_EQ(d->touchBar->defaultItemIdentifiers(), std::vector<std::string>{"cursor"});
  EXPECT_EQ(d->shieldBar->defaultItemIdentifiers(), std::vector<std::string>{"shield"});
  ASSERT_TRUE(d->roleTimer);
  EXPECT_TRUE(d->roleTimer->isValid());
  EXPECT_DOUBLE_EQ(d->roleTimer->timeInterval(), 1.0);
  // Global monitors for moves and keys, a local one for the panel's events, and the
  // observer of the hold notification; the Dock host is not started in a run without
  // arguments, so nothing of the Dock's watches.
  int global = 0, local = 0;
  // Counts by kind and not by position, so the order in which the program installs its monitors
  // doesn't matter.
  for (const auto& mon : w.program().monitors)
    (mon->global ? global : local)++;
  EXPECT_EQ(global, 2);
  EXPECT_EQ(local, 1);
  // The size is asserted first because the next line indexes the list; an exact count also catches
  // an observer added twice.
  ASSERT_EQ(w.program().distributedObservers.size(), 1u);
  EXPECT_EQ(w.program().distributedObservers[0]->name, "local.mirelo.hold");
}

// Arguments choose the log file and what the Dock host does.
struct ArgumentCase {
  std::vector<std::string> arguments;
  const char* logFile;
  // Compared with the inner Dock's started(), while dockOn is compared with the host's
  // isEnabled(). The two are separate states, even though they agree in each row here.
  bool dockStarted;
  bool dockOn;  // on for the arrangement of the bars, which wants it while operating
  // Whether the host may show prompts: expected only in the row without arguments.
  bool prompts;
};

TEST(Launch, ArgumentsChooseTheLogAndTheDockHost) {
  const std::vector<ArgumentCase> cases = {
      // Without arguments the host is not started yet.
      {{}, "Mirelo.log", false, false, true},
      {{"--dock"}, "Mirelo-debug.log", true, true, false},
      // Started without "--dock", the Dock is not started; its defaults are not
      // registered either, so it is not on.
      {{"--something-else"}, "Mirelo-debug.log", false, false, false},
  };
  for (const auto& c : cases) {
    Rig rig({.arguments = c.arguments, .settle = 1});
    sim::Machine& m = rig.machine();
    // Names the failing row by its log file and first argument. The empty check is needed because
    // the first row has no arguments[0].
    SCOPED_TRACE(c.logFile + std::string(" ") + (c.arguments.empty() ? "" : c.arguments[0]));
    EXPECT_EQ(m.logPath().filename(), c.logFile);
    EXPECT_TRUE(std::filesystem::exists(m.logPath()));
    auto d = rig.delegate();
    ASSERT_TRUE(d && d->dock);
    EXPECT_EQ(d->dock->dock->started(), c.dockStarted);
    EXPECT_EQ(d->dock->isEnabled(), c.dockOn);
    EXPECT_EQ(d->dock->allowsPrompts, c.prompts);
    EXPECT_DOUBLE_EQ(d->dock->barWidth(), 1085);
    // "--dock" is no diagnostic command: the rest of the start happens as usual.
    EXPECT_FALSE(d->debugRun);
    EXPECT_TRUE(d->shieldView);
  }
}

// The login item from the command line: one line, the right calls, exit status 0.
struct LoginCase {
  std::vector<std::string> arguments;
  const char* before;  // as a world file names it
  // What the simulated system does when the program registers itself: "enable" leads to the
  // enabled status, "fail" to an error with the status unchanged.
  std::string onRegister;
  // BUNDLE stands for the bundle path, which is known only once the machine exists and is filled
  // in by the loop below.
  std::string expectedLine;
  SMAppServiceStatus after;
};

TEST(Launch, TheLoginItemCommandLogsOneLineAndExits) {
  const std::string bundle = "/Applications/Mirelo.app";
  // Only "on" and "off" change the status. Without a word the command acts as "status", and an
  // unknown word such as "sideways" is repeated in the line while the status is merely reported. A
  // failed "on" still gives the real status, followed by the error.
  const std::vector<LoginCase> cases = {
      {{"--login-item"},
       "enabled",
       "enable",
       "login item status for BUNDLE: enabled",
       SMAppServiceStatus::Enabled},
      {{"--login-item", "status"},
       "notRegistered",
       "enable",
       "login item status for BUNDLE: not registered",
       SMAppServiceStatus::NotRegistered},
      {{"--login-item", "sideways"},
       "requiresApproval",
       "enable",
       "login item sideways for BUNDLE: requires approval",
       SMAppServiceStatus::RequiresApproval},
      {{"--login-item", "on"},
       "notRegistered",
       "enable",
       "login item on for BUNDLE: enabled",
       SMAppServiceStatus::Enabled},
      {{"--login-item", "on"},
       "notRegistered",
       "fail",
       "login item on for BUNDLE: not registered, error: The operation couldn’t be completed.",
       SMAppServiceStatus::NotRegistered},
      {{"--login-item", "off"},
       "enabled",
       "enable",
       "login item off for BUNDLE: not registered",
       SMAppServiceStatus::NotRegistered},
  };
  for (const auto& c : cases) {
    // Splices the row into JSON text. The second row, for example, gives {"loginItem": {"status":
    // "notRegistered", "onRegister": "enable"}}. The values go in unescaped, so they must be plain
    // words.
    Rig rig({.world = R"({"loginItem": {"status": ")" + std::string(c.before) +
                      R"(", "onRegister": ")" + c.onRegister + R"("}})",
             .arguments = c.arguments,
             .settle = 0});
    sim::Machine& m = rig.machine();
    std::string expected = c.expectedLine;
    // The 6 is the length of "BUNDLE". Each row has to contain that word: without it find returns
    // npos and replace throws.
    expected.replace(expected.find("BUNDLE"), 6, m.world().program().bundlePath);
    SCOPED_TRACE(expected);
    EXPECT_TRUE(m.exited());
    EXPECT_EQ(m.exitStatus(), 0);
    EXPECT_EQ(m.logPath().filename(), "Mirelo-debug.log");
    // Compares the whole log, so a second line fails the test as surely as a wrong one.
    EXPECT_EQ(m.logLines(), std::vector<std::string>{expected});
    EXPECT_EQ(m.world().loginItem.status, c.after);
    // The process ended before any of the start happened.
    EXPECT_FALSE(m.transcript().contains("menu bar"));
  }
  (void)bundle;
}

TEST(Launch, TheStatusMenuHasItsItemsInOrder) {
  // The login item starts out enabled so that its menu item is expected to carry a check mark,
  // which an unregistered one would not.
  Rig rig({.world = R"({"loginItem": {"status": "enabled"}})", .settle = 1});
  auto d = rig.delegate();
  ASSERT_TRUE(d->statusItem && d->statusItem->menu());
  ASSERT_TRUE(d->statusItem->buttonImage());
  EXPECT_EQ(d->statusItem->buttonImage()->symbolName(), "cursorarrow.rays");
  EXPECT_EQ(d->statusItem->accessibilityDescription(), "Mirelo");
  struct Expected {
    const char* title;
    const char* action;
    int state;
    const char* key;
    bool submenu;
  };
  // One row per menu item, in menu order. The two items with submenus have no action of their own,
  // and the row with neither title nor action is the separator.
  const std::vector<Expected> expected = {
      {"启用", "toggleEnabled:", NSControlStateValueOn, "", false},
      {"打字时显示输入法候选", "toggleCandidates:", NSControlStateValueOff, "", false},
      {"Touch Bar 上的 Dock", "", NSControlStateValueOff, "", true},
      {"Touch Bar 上的程序", "", NSControlStateValueOff, "", true},
      {"", "", NSControlStateValueOff, "", false},
      {"登录时自动启动", "toggleLaunchAtLogin:", NSControlStateValueOn, "", false},
      {"退出 Mirelo", "terminate:", NSControlStateValueOff, "q", false},
  };
  const auto& items = d->statusItem->menu()->items();
  // Guards the indexing below, both expected[i] in the loop and the fixed positions 3, 4 and 6
  // after it.
  ASSERT_EQ(items.size(), expected.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(items[i]->title(), expected[i].title);
    EXPECT_EQ(items[i]->action(), expected[i].action);
    EXPECT_EQ(items[i]->state(), expected[i].state);
    EXPECT_EQ(items[i]->keyEquivalent(), expected[i].key);
    EXPECT_EQ(static_cast<bool>(items[i]->submenu()), expected[i].submenu);
  }
  EXPECT_TRUE(items[4]->isSeparatorItem());
  // With no target, AppKit sends an action along the responder chain, where the application itself
  // answers terminate:.
  EXPECT_FALSE(items[6]->hasTarget());
  // Must be the very menu the delegate holds, not an equal one, since the next check relies on
  // that object's delegate.
  EXPECT_EQ(items[3]->submenu(), d->rolesMenu);
  EXPECT_EQ(d->rolesMenu->delegate(), d.get());
}

TEST(Launch, TheCandidatesItemShowsTheStoredSetting) {
  Rig rig({.world = R"({"defaults": {"ShowCandidatesWhileTyping": true}})", .settle = 1});
  sim::Machine& m = rig.machine();
  EXPECT_EQ(rig.delegate()->candidatesItem->state(), NSControlStateValueOn);
  // The stored true shows as a check mark first; one choice then has to turn off both the mark and
  // the stored value.
  rig.onMain([&] { EXPECT_TRUE(m.world().chooseStatusMenuItem({"打字时显示输入法候选"})); }, 1);
  EXPECT_EQ(rig.delegate()->candidatesItem->state(), NSControlStateValueOff);
  EXPECT_TRUE(m.transcript().contains("defaults: ShowCandidatesWhileTyping = false"));
}

// Switching the login item from the menu.
struct ToggleCase {
  const char* before;  // as a world file names it
  std::string onRegister;
  std::string onUnregister;
  SMAppServiceStatus after;
  // The expected check mark. It is on only where the final status is Enabled; waiting for approval
  // counts as off.
  bool checked;
  const char* logLine;  // "" for none
  bool opensSettings;
  const char* alert;  // the alert's transcript line, "" for none
};

TEST(Launch, TheLoginItemMenuSwitchesAndKeepsTheCheckMarkOnTheRealStatus) {
  // The status before decides the direction: an enabled item is unregistered, any other is
  // registered. The first two rows succeed silently. In the others an error is logged and shown
  // and the mark stays with the unchanged status; only the one needing approval also opens the
  // system settings.
  const std::vector<ToggleCase> cases = {
      {"enabled", "enable", "ok", SMAppServiceStatus::NotRegistered, false, "", false, ""},
      {"notRegistered", "enable", "ok", SMAppServiceStatus::Enabled, true, "", false, ""},
      {"requiresApproval", "requireApproval", "ok", SMAppServiceStatus::RequiresApproval, false,
       "launch at login could not be turned on: Operation not permitted", true,
       "alert “Operation not permitted” / “” [“OK”]"},
      {"notRegistered", "fail", "ok", SMAppServiceStatus::NotRegistered, false,
       "launch at login could not be turned on: The operation couldn’t be completed.", false,
       "alert “The operation couldn’t be completed.” / “” [“OK”]"},
      {"enabled", "enable", "fail", SMAppServiceStatus::Enabled, true,
       "launch at login could not be turned off: The operation couldn’t be completed.", false,
       "alert “The operation couldn’t be completed.” / “” [“OK”]"},
  };
  for (const auto& c : cases) {
    Rig rig({.world = R"({"loginItem": {"status": ")" + std::string(c.before) +
                      R"(", "onRegister": ")" + c.onRegister + R"(", "onUnregister": ")" +
                      c.onUnregister + R"("}})",
             .settle = 1});
    sim::Machine& m = rig.machine();
    rig.step(R"({"menu": ["登录时自动启动"]})", 1);
    SCOPED_TRACE(c.logLine);
    EXPECT_EQ(m.world().loginItem.status, c.after);
    EXPECT_EQ(rig.delegate()->loginItem->state() == NSControlStateValueOn, c.checked);
    // The first character is zero for "", so this tests whether a line is expected. The other
    // branch looks for the part shared by the "turned on" and "turned off" messages and so rules
    // out both.
    if (*c.logLine)
      EXPECT_TRUE(rig.logHas(c.logLine));
    else
      EXPECT_FALSE(rig.logHas("launch at login could not be"));
    EXPECT_EQ(m.transcript().contains("opened the system settings at the login items"),
              c.opensSettings);
    // The alert shows the error itself.
    EXPECT_EQ(m.transcript().matching("alert “").size(), *c.alert ? 1u : 0u);
    if (*c.alert) {
      EXPECT_TRUE(m.transcript().contains(c.alert));
    }
  }
}

TEST(Launch, TheEnableItemSwitchesAndItsCheckMarkFollows) {
  Rig rig({.settle = 1});
  // The item starts checked, so the first choice disables and the second enables again. Going both
  // ways shows that the mark follows the state rather than being set once.
  rig.step(R"({"menu": ["启用"]})", 1);
  EXPECT_FALSE(rig.delegate()->enabled);
  EXPECT_EQ(rig.delegate()->enabledItem->state(), NSControlStateValueOff);
  rig.step(R"({"menu": ["启用"]})", 1);
  EXPECT_TRUE(rig.delegate()->enabled);
  EXPECT_EQ(rig.delegate()->enabledItem->state(), NSControlStateValueOn);
}

TEST(Launch, QuittingFromTheMenuRunsTheCleanUp) {
  // Started with "--dock" so that there is a running Dock for the clean-up to stop; the assertion
  // below makes sure of it before quitting.
  Rig rig({.arguments = {"--dock"}, .settle = 1});
  sim::Machine& m = rig.machine();
  // Taken before the quit, because its state is read again after the program has exited.
  auto d = rig.delegate();
  ASSERT_TRUE(d->dock->dock->started());
  rig.step(R"({"menu": ["退出 Mirelo"]})", 1);
  EXPECT_TRUE(m.exited());
  EXPECT_EQ(m.exitStatus(), 0);
  EXPECT_FALSE(d->dock->dock->started());
  EXPECT_FALSE(d->shieldUp);
  // The operating state goes out as "0" on the way out.
  auto posts = m.transcript().matching("notification local.mirelo.operating “0” from Mirelo");
  // Exactly one: a clean-up that ran twice and announced the end again would fail here.
  EXPECT_EQ(posts.size(), 1u);
}

}  // namespace
