// Start-up, the status menu, the login item and termination, end to end on the
// simulated MacBook Pro.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "dock/host/DockHost.h"
#include "pointer/CursorView.h"
#include "support/SimFixture.h"

using testing_support::Delegate;
using testing_support::LogHas;

namespace {

TEST(Launch, WaitsForABarThatAppearsAtTheFourthLook) {
  sim::Machine m;
  m.world().bar.appearsAfter = 3;
  m.launch();
  m.runUntil(10);
  EXPECT_TRUE(LogHas(m, "the Touch Bar is there after 3 s"));
  EXPECT_TRUE(LogHas(m, "launch: accessibility trusted=1, bar {{0, 0}, {1085, 30}}")) << m.log();
  ASSERT_TRUE(Delegate());
  EXPECT_TRUE(Delegate()->enabled);
  EXPECT_EQ(Delegate()->barRect, CGRect(0, 0, 1085, 30));
}

TEST(Launch, ABarPresentAtOnceLogsNoWait) {
  sim::Machine m;
  m.launch();
  m.runUntil(1);
  EXPECT_FALSE(LogHas(m, "the Touch Bar is there after"));
  EXPECT_TRUE(LogHas(m, "launch: accessibility trusted=1"));
  // The log file is the regular one, its lines stamped in reference-date seconds.
  EXPECT_EQ(m.logPath().filename(), "Mirelo.log");
  EXPECT_EQ(m.log().rfind("788950800.000 launch:", 0), 0u) << m.log();
}

TEST(Launch, WithoutABarTheAlertShowsAfterTheLastLookAndTheProgramEnds) {
  sim::Machine m;
  m.world().bar.appearsAfter = -1;
  m.launch();
  m.runUntil(29.5);
  EXPECT_FALSE(m.exited());
  m.runUntil(40);
  EXPECT_TRUE(m.exited());
  EXPECT_EQ(m.exitStatus(), 0);
  auto alerts = m.transcript().matching(
      "alert “没有找到 Touch Bar” / “Mirelo 只能在带 Touch Bar 的 MacBook Pro 上使用。”");
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].rfind("   30.000", 0), 0u) << alerts[0];
}

TEST(Launch, WithoutTrustTheUserIsAskedAndTheStartGoesOn) {
  sim::Machine m;
  m.world().trusted = false;
  m.launch();
  m.runUntil(1);
  EXPECT_TRUE(LogHas(m, "launch: accessibility trusted=0, bar {{0, 0}, {1085, 30}}"));
  EXPECT_TRUE(m.transcript().contains("the system asks the user to let Mirelo use accessibility"));
  EXPECT_TRUE(Delegate()->statusItem);
}

TEST(Launch, TheStartSetsUpTheBarAndTheConnection) {
  sim::Machine m;
  m.launch();
  m.runUntil(1);
  auto& w = m.world();
  EXPECT_FALSE(w.bar.closeBoxShown);
  EXPECT_EQ(w.bar.connectionProperties.at("SetsCursorInBackground"), PlistValue(true));
  auto d = Delegate();
  ASSERT_TRUE(d->liveView && d->coverView && d->coverRow && d->touchBar && d->shieldBar);
  EXPECT_EQ(d->liveView->frame(), CGRect(0, 0, 1085, 30));
  EXPECT_EQ(d->touchBar->defaultItemIdentifiers(), std::vector<std::string>{"cursor"});
  EXPECT_EQ(d->shieldBar->defaultItemIdentifiers(), std::vector<std::string>{"shield"});
  ASSERT_TRUE(d->roleTimer);
  EXPECT_TRUE(d->roleTimer->isValid());
  EXPECT_DOUBLE_EQ(d->roleTimer->timeInterval(), 1.0);
  // Global monitors for moves and keys, a local one for the panel's events, and the
  // observer of the hold notification.
  int global = 0, local = 0;
  for (const auto& mon : w.program().monitors)
    (mon->global ? global : local)++;
  EXPECT_EQ(global, 2);
  EXPECT_EQ(local, 1);
  ASSERT_EQ(w.program().distributedObservers.size(), 1u);
  EXPECT_EQ(w.program().distributedObservers[0]->name, "local.mirelo.hold");
}

// Arguments choose the log file and what the Dock host does.
struct ArgumentCase {
  std::vector<std::string> arguments;
  const char* logFile;
  bool dockStarted;
  bool dockWanted;
  bool prompts;
};

TEST(Launch, ArgumentsChooseTheLogAndTheDockHost) {
  const std::vector<ArgumentCase> cases = {
      {{}, "Mirelo.log", true, false, true},
      {{"--dock"}, "Mirelo-debug.log", true, true, false},
      {{"--something-else"}, "Mirelo-debug.log", false, true, false},
  };
  for (const auto& c : cases) {
    sim::Machine m;
    m.launch(c.arguments);
    m.runUntil(1);
    SCOPED_TRACE(c.logFile + std::string(" ") + (c.arguments.empty() ? "" : c.arguments[0]));
    EXPECT_EQ(m.logPath().filename(), c.logFile);
    EXPECT_TRUE(std::filesystem::exists(m.logPath()));
    auto d = Delegate();
    ASSERT_TRUE(d && d->dock);
    EXPECT_EQ(d->dock->isStarted(), c.dockStarted);
    EXPECT_EQ(d->dock->isWanted(), c.dockWanted);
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
  SMAppServiceStatus before;
  std::string onRegister;
  std::string expectedLine;
  SMAppServiceStatus after;
};

TEST(Launch, TheLoginItemCommandLogsOneLineAndExits) {
  const std::string bundle = "/Applications/Mirelo.app";
  const std::vector<LoginCase> cases = {
      {{"--login-item"},
       SMAppServiceStatus::Enabled,
       "enable",
       "login item status for BUNDLE: enabled",
       SMAppServiceStatus::Enabled},
      {{"--login-item", "status"},
       SMAppServiceStatus::NotRegistered,
       "enable",
       "login item status for BUNDLE: not registered",
       SMAppServiceStatus::NotRegistered},
      {{"--login-item", "sideways"},
       SMAppServiceStatus::RequiresApproval,
       "enable",
       "login item sideways for BUNDLE: requires approval",
       SMAppServiceStatus::RequiresApproval},
      {{"--login-item", "on"},
       SMAppServiceStatus::NotRegistered,
       "enable",
       "login item on for BUNDLE: enabled",
       SMAppServiceStatus::Enabled},
      {{"--login-item", "on"},
       SMAppServiceStatus::NotRegistered,
       "fail",
       "login item on for BUNDLE: not registered, error: The operation couldn’t be completed.",
       SMAppServiceStatus::NotRegistered},
      {{"--login-item", "off"},
       SMAppServiceStatus::Enabled,
       "enable",
       "login item off for BUNDLE: not registered",
       SMAppServiceStatus::NotRegistered},
  };
  for (const auto& c : cases) {
    sim::Machine m;
    m.world().loginItem.status = c.before;
    m.world().loginItem.onRegister = c.onRegister;
    m.launch(c.arguments);
    std::string expected = c.expectedLine;
    expected.replace(expected.find("BUNDLE"), 6, m.world().program().bundlePath);
    SCOPED_TRACE(expected);
    EXPECT_TRUE(m.exited());
    EXPECT_EQ(m.exitStatus(), 0);
    EXPECT_EQ(m.logPath().filename(), "Mirelo-debug.log");
    EXPECT_EQ(m.logLines(), std::vector<std::string>{expected});
    EXPECT_EQ(m.world().loginItem.status, c.after);
    // The process ended before any of the start happened.
    EXPECT_FALSE(m.transcript().contains("menu bar"));
  }
  (void)bundle;
}

TEST(Launch, TheStatusMenuHasItsItemsInOrder) {
  sim::Machine m;
  m.world().loginItem.status = SMAppServiceStatus::Enabled;
  m.launch();
  m.runUntil(1);
  auto d = Delegate();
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
  EXPECT_FALSE(items[6]->hasTarget());
  EXPECT_EQ(items[3]->submenu(), d->rolesMenu);
  EXPECT_EQ(d->rolesMenu->delegate(), d.get());
}

TEST(Launch, TheCandidatesItemShowsTheStoredSetting) {
  sim::Machine m;
  std::filesystem::create_directories(m.world().defaultsPath().parent_path());
  {
    std::ofstream out(m.world().defaultsPath());
    out << R"({"ShowCandidatesWhileTyping": true})";
  }
  m.launch();
  m.runUntil(1);
  EXPECT_EQ(Delegate()->candidatesItem->state(), NSControlStateValueOn);
  m.at(2, [&] { EXPECT_TRUE(m.world().chooseStatusMenuItem({"打字时显示输入法候选"})); });
  m.runUntil(3);
  EXPECT_EQ(Delegate()->candidatesItem->state(), NSControlStateValueOff);
  EXPECT_TRUE(m.transcript().contains("defaults: ShowCandidatesWhileTyping = false"));
}

// Switching the login item from the menu.
struct ToggleCase {
  SMAppServiceStatus before;
  std::string onRegister;
  std::string onUnregister;
  SMAppServiceStatus after;
  bool checked;
  const char* logLine;  // "" for none
  bool opensSettings;
  bool alert;
};

TEST(Launch, TheLoginItemMenuSwitchesAndKeepsTheCheckMarkOnTheRealStatus) {
  const std::vector<ToggleCase> cases = {
      {SMAppServiceStatus::Enabled, "enable", "ok", SMAppServiceStatus::NotRegistered, false, "",
       false, false},
      {SMAppServiceStatus::NotRegistered, "enable", "ok", SMAppServiceStatus::Enabled, true, "",
       false, false},
      {SMAppServiceStatus::RequiresApproval, "requireApproval", "ok",
       SMAppServiceStatus::RequiresApproval, false,
       "launch at login could not be turned on: Operation not permitted", true, true},
      {SMAppServiceStatus::NotRegistered, "fail", "ok", SMAppServiceStatus::NotRegistered, false,
       "launch at login could not be turned on: The operation couldn’t be completed.", false, true},
      {SMAppServiceStatus::Enabled, "enable", "fail", SMAppServiceStatus::Enabled, true,
       "launch at login could not be turned off: The operation couldn’t be completed.", false,
       true},
  };
  for (const auto& c : cases) {
    sim::Machine m;
    m.world().loginItem.status = c.before;
    m.world().loginItem.onRegister = c.onRegister;
    m.world().loginItem.onUnregister = c.onUnregister;
    m.launch();
    m.at(1, [&] { m.world().chooseStatusMenuItem({"登录时自动启动"}); });
    m.runUntil(2);
    SCOPED_TRACE(c.logLine);
    EXPECT_EQ(m.world().loginItem.status, c.after);
    EXPECT_EQ(Delegate()->loginItem->state() == NSControlStateValueOn, c.checked);
    if (*c.logLine)
      EXPECT_TRUE(LogHas(m, c.logLine));
    else
      EXPECT_FALSE(LogHas(m, "launch at login could not be"));
    EXPECT_EQ(m.transcript().contains("opened the system settings at the login items"),
              c.opensSettings);
    EXPECT_EQ(m.transcript().contains("alert “"), c.alert);
  }
}

TEST(Launch, TheEnableItemSwitchesAndItsCheckMarkFollows) {
  sim::Machine m;
  m.launch();
  m.at(1, [&] { m.world().chooseStatusMenuItem({"启用"}); });
  m.runUntil(2);
  EXPECT_FALSE(Delegate()->enabled);
  EXPECT_EQ(Delegate()->enabledItem->state(), NSControlStateValueOff);
  m.at(3, [&] { m.world().chooseStatusMenuItem({"启用"}); });
  m.runUntil(4);
  EXPECT_TRUE(Delegate()->enabled);
  EXPECT_EQ(Delegate()->enabledItem->state(), NSControlStateValueOn);
}

TEST(Launch, QuittingFromTheMenuRunsTheCleanUp) {
  sim::Machine m;
  m.launch();
  m.runUntil(1);
  auto d = Delegate();
  ASSERT_TRUE(d->dock->isStarted());
  m.at(2, [&] { m.world().chooseStatusMenuItem({"退出 Mirelo"}); });
  m.runUntil(3);
  EXPECT_TRUE(m.exited());
  EXPECT_EQ(m.exitStatus(), 0);
  EXPECT_FALSE(d->dock->isStarted());
  EXPECT_FALSE(d->shieldUp);
  // The operating state goes out as "0" on the way out.
  auto posts = m.transcript().matching("notification local.mirelo.operating “0” from Mirelo");
  EXPECT_EQ(posts.size(), 1u);
}

}  // namespace
