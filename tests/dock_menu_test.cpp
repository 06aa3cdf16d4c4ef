// The Dock's menu under the status menu and the two offers the Dock host makes: to
// switch a Touch Bar that shows only F1 to F12 to the expanded Control Strip, and to
// quit a standalone Dock app running beside Mirelo's Dock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dock/model/DockPrefs.h"
#include "platform/UserDefaults.h"
#include "support/DockHostRig.h"
#include "support/TempDir.h"

using dock_testing::HostOptions;
using dock_testing::HostRig;
using testing_support::TempDir;

namespace {

// Both the first title on a menu path and the name under which the transcript logs the opened
// menu.
const std::string kDockMenu = "Touch Bar 上的 Dock";

// The system shows only F1 to F12.
const std::string kFunctionKeysOnly =
    R"({"bar": {"mode": "functionKeys"}, "preferences": {"com.apple.touchbar.agent":
        {"PresentationModeGlobal": "functionKeys"}}})";

// A standalone Dock app, running.
const std::string kStandalone =
    R"(, {"name": "Perliva", "bundleID": "com.perliva.Perliva", "policy": "accessory",
          "bundlePath": "/Applications/Perliva.app"})";

// These two stop after the alert's title, so they count showings whatever the message, buttons or
// answer that follow in the transcript line.
const std::string kSetupAlert = "alert “Touch Bar 现在只显示 F1–F12”";
const std::string kStandaloneAlert = "alert “Mirelo 自带 Dock”";

// A stored value of the program's, read on its main thread.
std::optional<PlistValue> Stored(HostRig& rig, const std::string& key) {
  // Stays empty when the key was never stored, which lets callers tell "not set" from a stored
  // false.
  std::optional<PlistValue> value;
  rig.onMain([&] { value = NSUserDefaults::standardUserDefaults().objectForKey(key); });
  return value;
}

// Builds a step such as {"menu": ["Touch Bar 上的 Dock", "废纸篓", "不显示"]}. Titles go in unescaped, so
// one holding a straight quote or a backslash would break the JSON.
std::string MenuPath(const std::vector<std::string>& path) {
  std::string out = R"({"menu": [")" + kDockMenu + "\"";
  for (const auto& title : path)
    out += R"(, ")" + title + "\"";
  return out + "]}";
}

// The expected lines list a whole menu in order: ✓ marks a checked item, › a submenu and — a
// separator. Comparing the full line also catches an item that is extra, lacking or out of place.
TEST(DockMenu, ListsItsItemsWithTheSettingsCheckedAndTheWarningOnlyForFunctionKeys) {
  struct Case {
    const char* name;
    std::string changes;
    std::string opened;
  };
  // The part all three cases share. Their defaults set the mode to "always" and DockShowPinned to
  // false, so both items are checked; the second is the inverse of its setting.
  const std::string rest =
      "“一直显示（不等鼠标过来）” ✓, “只显示打开着的 App” ✓, —, “固定的 App” ›, "
      "“临时打开的 App” ›, “废纸篓” ›, —, “Dock 设置…”";
  const std::vector<Case> cases = {
      {"usual", R"({"defaults": {"DockShowMode": "always", "DockShowPinned": false}})",
       "menu “Touch Bar 上的 Dock” opened: “在 Touch Bar 上显示 Dock” ✓, " + rest},
      {"F1 to F12",
       testing_support::WorldWith(
           kFunctionKeysOnly,
           R"({"defaults": {"DockShowMode": "always", "DockShowPinned": false}})"),
       "menu “Touch Bar 上的 Dock” opened: “⚠︎ Touch Bar 现在只显示 "
       "F1–F12，Dock "
       "出不来 "
       "— "
       "点这里修复…”, “在 Touch Bar 上显示 Dock” ✓, " +
           rest},
      // Without the private calls the first item says so, greyed, and no warning shows.
      {"no private calls",
       testing_support::WorldWith(kFunctionKeysOnly,
                                  R"({"bar": {"privateMethods": false},
               "defaults": {"DockShowMode": "always", "DockShowPinned": false}})"),
       "menu “Touch Bar 上的 Dock” opened: “这个系统版本用不了 Dock（找不到 Touch Bar 的接口）” "
       "(disabled), " +
           rest},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HostRig rig({.changes = c.changes, .arguments = {"--dock"}});
    // Going down to an item of a submenu opens the Dock's menu on the way, and that opening is
    // what gets logged. On a mismatch the last logged opening is printed.
    rig.step(MenuPath({"固定的 App", "放在左边"}));
    EXPECT_TRUE(rig.transcriptHas(c.opened)) << rig.transcript().matching("opened").back();
  }
}

// Runs from the menu click through the stored default to the running Dock. An item is checked both
// for what it wrote and for what the host made of it, so a setting that is stored but not applied
// fails too.
TEST(DockMenu, EachItemWritesItsSettingAndTheDockFollows) {
  struct Case {
    std::vector<std::string> path;
    const char* before;  // defaults at launch
    const char* key;
    PlistValue stored;
  };
  // An empty "before" shows what an unset key counts as: clicking the first item stores false, so
  // an unset DockEnabled means on. The paired rows for DockEnabled and DockShowMode click the same
  // item from the opposite state, to show that it toggles: unset gives "always", and "always"
  // gives "operate".
  const std::vector<Case> cases = {
      {{"在 Touch Bar 上显示 Dock"}, "{}", "DockEnabled", PlistValue(false)},
      {{"在 Touch Bar 上显示 Dock"}, R"({"DockEnabled": false})", "DockEnabled", PlistValue(true)},
      {{"一直显示（不等鼠标过来）"}, "{}", "DockShowMode", PlistValue(std::string("always"))},
      {{"一直显示（不等鼠标过来）"},
       R"({"DockShowMode": "always"})",
       "DockShowMode",
       PlistValue(std::string("operate"))},
      {{"只显示打开着的 App"}, "{}", "DockShowPinned", PlistValue(false)},
      {{"固定的 App", "放在右边"}, "{}", "DockKeptPlace", PlistValue(std::string("right"))},
      {{"临时打开的 App", "放在中间"}, "{}", "DockOpenPlace", PlistValue(std::string("middle"))},
      {{"废纸篓", "不显示"}, "{}", "DockTrashPlace", PlistValue(std::string("hidden"))},
      {{"废纸篓", "放在最左边"},
       R"({"DockTrashPlace": "hidden"})",
       "DockTrashPlace",
       PlistValue(std::string("left"))},
  };
  for (const auto& c : cases) {
    // Several rows click the same item, so the trace needs the starting defaults as well to tell
    // them apart.
    SCOPED_TRACE(c.path.back() + " from " + c.before);
    HostRig rig(
        {.changes = std::string(R"({"defaults": )") + c.before + "}", .arguments = {"--dock"}});
    rig.step(MenuPath(c.path), 0.1);
    EXPECT_EQ(Stored(rig, c.key), c.stored);
    // Applied by the host from the defaults.
    const DockRow::Places places = rig.row().places();
    const std::string key = c.key;
    if (key == "DockEnabled") {
      EXPECT_EQ(rig.controller().started(), *c.stored.boolean());
    } else if (key == "DockShowMode") {
      EXPECT_EQ(rig.host().isAlwaysShown(), *c.stored.string() == "always");
    } else if (key == "DockShowPinned") {
      // A fixed expectation will do here because the single row for this key stores false.
      // DockShowMode and DockTrashPlace have two rows each and so compare with the stored value.
      EXPECT_FALSE(rig.controller().model->showsClosedKept);
    } else if (key == "DockKeptPlace") {
      EXPECT_EQ(places.kept, KeptPlace::right);
    } else if (key == "DockOpenPlace") {
      EXPECT_EQ(places.open, OpenPlace::middle);
    } else if (key == "DockTrashPlace") {
      EXPECT_EQ(places.trash, *c.stored.string() == "left" ? TrashPlace::left : TrashPlace::hidden);
    } else {
      // A new table row with a key not handled above fails here instead of passing with its effect
      // unchecked.
      ADD_FAILURE() << "no check for " << key;
    }
  }
}

// The submenu is logged under its defaults key, not under its visible title. The checks belong to
// the value stored at launch: the "right" row still shows “放在最右边” checked, although the step goes
// on to pick “不显示”.
TEST(DockMenu, AChoiceSubmenuChecksTheStoredValueOnly) {
  struct Case {
    const char* stored;  // "DockTrashPlace" at launch, as JSON
    const char* opened;
  };
  const Case cases[] = {
      {R"("right")", "menu “DockTrashPlace” opened: “放在最左边”, “放在最右边” ✓, “不显示”"},
      {R"("hidden")", "menu “DockTrashPlace” opened: “放在最左边”, “放在最右边”, “不显示” ✓"},
      // A string that names no place reads as the usual place, but nothing is checked.
      {R"("nowhere")", "menu “DockTrashPlace” opened: “放在最左边”, “放在最右边”, “不显示”"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    // stored already carries its own JSON quotes, so it goes in as it is.
    HostRig rig({.changes = std::string(R"({"defaults": {"DockTrashPlace": )") + c.stored + "}}",
                 .arguments = {"--dock"}});
    rig.step(MenuPath({"废纸篓", "不显示"}));
    EXPECT_TRUE(rig.transcriptHas(c.opened)) << rig.transcript().matching("opened").back();
  }
}

// The window does not exist until the item is first chosen. A count of 2 after two clicks shows
// that the second click reused it, since a new window would have started counting afresh. It holds
// the controller's own model, not a separate one.
TEST(DockMenu, TheSettingsItemMakesTheSettingsWindowOnceAndAsksItToShow) {
  HostRig rig({.arguments = {"--dock"}});
  EXPECT_FALSE(rig.host().settingsWindow());
  rig.step(MenuPath({"Dock 设置…"}));
  rig.step(MenuPath({"Dock 设置…"}));
  auto window = rig.host().settingsWindow();
  ASSERT_TRUE(window);
  EXPECT_EQ(window->shownCount(), 2);
  EXPECT_EQ(window->model, rig.controller().model);
  EXPECT_EQ(window->barWidth(), rig.controller().barWidth());
}

// The offer comes 4 s after a start without arguments, once per user: a second start
// (with the same home) makes none, whatever the answer was.
TEST(DockSetupOffer, OfferedOnceFourSecondsAfterTheStartAndCarriedOutOnlyWhenAccepted) {
  // failingTools is JSON text naming the tools that fail. In the third row the user accepts but
  // the write fails, so the outcome matches a refusal except for the extra alert.
  struct Case {
    const char* answer;
    const char* failingTools;
    bool written, restarted;
    const char* mode;  // afterwards
  };
  const Case cases[] = {
      {"先不改", "[]", false, false, "functionKeys"},
      {"改成展开的控制条", "[]", true, true, "fullControlStrip"},
      {"改成展开的控制条", R"(["/usr/bin/defaults"])", false, false, "functionKeys"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.answer) + " with failing tools " + c.failingTools);
    // Outlives both rigs of a case, so the second start finds the defaults the first one left
    // behind.
    TempDir home;
    {
      // With settle at 0 the clock has not yet passed the 4 s when the answer is set below and the
      // moment before the offer is checked.
      HostRig rig({.changes = testing_support::WorldWith(
                       kFunctionKeysOnly, std::string(R"({"defaults": {"DockShowMode": "always"},
                                                          "failingTools": )") +
                                              c.failingTools + "}"),
                   .settle = 0,
                   .home = home.path()});
      // The answer has to be in place before the alert comes up.
      rig.step(std::string(R"({"alertAnswer": ")") + c.answer + "\"}");
      // With F1 to F12 showing, the Dock is not in front even though its mode is "always".
      EXPECT_FALSE(rig.host().isInFront());
      // 3.99 and 4.01 close in on the 4 s from both sides, so an offer that comes early fails as
      // well as one that comes late.
      rig.runUntil(3.99);
      EXPECT_EQ(rig.times(kSetupAlert), 0);
      rig.runUntil(4.01);
      EXPECT_TRUE(rig.transcriptHas(
          "alert “Touch Bar 现在只显示 F1–F12” / “这样 Dock 和光标都出不来。可以改成“展开的控制条”"
          "（和 系统设置 → 键盘 → 触控栏显示 里改一样），之后按住 Fn 键仍然能看到 F1–F12。” "
          "[“改成展开的控制条”, “先不改”] answered “" +
          std::string(c.answer) + "”"));
      EXPECT_TRUE(rig.transcriptHas("Mirelo is frontmost"));
      // Expected in all three cases, including the refusal and the failed write. This flag is what
      // keeps the second start quiet.
      EXPECT_EQ(Stored(rig, "DockSetupPromptShown"), PlistValue(true));
      EXPECT_EQ(rig.transcriptHas(
                    "defaults: com.apple.touchbar.agent PresentationModeGlobal = fullControlStrip"),
                c.written);
      // A failed write is told, and nothing is restarted.
      EXPECT_EQ(
          rig.transcriptHas("alert “没改成” / “请打开 系统设置 → 键盘，把“触控栏显示”改成“展开的"
                            "控制条”。”"),
          std::string(c.failingTools) != "[]");
      EXPECT_EQ(rig.transcriptHas("killall started (pid"), c.restarted);
      EXPECT_EQ(rig.transcriptHas("the Touch Bar agent restarted"), c.restarted);
      // Reads the bar itself, not the preference: the mode changes when the agent restarts, so a
      // write alone would not show here.
      EXPECT_EQ(PresentationModeName(rig.world().bar.mode), std::string(c.mode));
      // 1.5 s later the Dock is stopped and started again (its tray item taken out and
      // put back), in front now that the bar shows it.
      const std::string removed = "tray item “local.mirelo.dock.tray” removed";
      // The restart falls between 4.01 + 1.49 = 5.50 and 4.01 + 1.6 = 5.61. Without an accepted
      // and successful change the tray item stays in place throughout.
      rig.runUntil(4.01 + 1.49);
      EXPECT_EQ(rig.times(removed), 0);
      rig.runUntil(4.01 + 1.6);
      EXPECT_EQ(rig.times(removed), c.restarted ? 1 : 0);
      EXPECT_EQ(rig.host().isInFront(), c.restarted);
    }
    // After an accepted change the bar has left F1 to F12. The refused and failed cases go on to a
    // second start in a world that still shows them.
    if (c.restarted) continue;
    // Five seconds take the run past the 4 s mark, so a count of 0 means the offer was withheld
    // and not just still to come.
    HostRig again({.changes = kFunctionKeysOnly, .settle = 5, .home = home.path()});
    EXPECT_EQ(again.times(kSetupAlert), 0);
    // The menu's warning item offers it all the same.
    again.step(R"({"alertAnswer": "先不改"})");
    again.step(MenuPath(
        {"⚠︎ Touch Bar 现在只显示 F1–F12，Dock 出不来 — 点这里修复…"}));
    // Counts from this second start, so the one alert is the one the menu item raised.
    EXPECT_EQ(again.times(kSetupAlert), 1);
  }
}

// Each row removes one condition for the automatic offer: a start without arguments, a bar on F1
// to F12, or an enabled Dock.
TEST(DockSetupOffer, NotMadeByItselfInARunWithArgumentsNorWhenTheBarShowsMore) {
  struct Case {
    const char* name;
    std::string changes;
    std::vector<std::string> arguments;
  };
  const std::vector<Case> cases = {
      {"--dock", kFunctionKeysOnly, {"--dock"}},
      {"the app's bar and the Control Strip", "{}", {}},
      {"the Dock disabled",
       testing_support::WorldWith(kFunctionKeysOnly, R"({"defaults": {"DockEnabled": false}})"),
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Six seconds are enough for an offer due at 4 s to have appeared.
    HostRig rig({.changes = c.changes, .arguments = c.arguments, .settle = 6});
    EXPECT_EQ(rig.times(kSetupAlert), 0);
    // Checks that nothing is stored, not that the value is false. A start that made no offer must
    // not use up the single one.
    EXPECT_FALSE(Stored(rig, "DockSetupPromptShown"));
  }
}

// Both answers store the flag, but just the first quits the other app. The bar is not on F1 to F12
// here, so the setup offer plays no part.
TEST(DockStandaloneOffer, MadeTwoSecondsAfterTheStartWhenTheStandaloneAppRuns) {
  for (const char* answer : {"退出 Perliva", "先不用"}) {
    SCOPED_TRACE(answer);
    // kStandalone begins with a comma because it continues a list of apps; it is not valid JSON by
    // itself.
    HostRig rig({.moreApps = kStandalone, .settle = 0});
    rig.step(std::string(R"({"alertAnswer": ")") + answer + "\"}");
    rig.runUntil(1.99);
    EXPECT_EQ(rig.times(kStandaloneAlert), 0);
    rig.runUntil(2.01);
    EXPECT_TRUE(rig.transcriptHas(
        "alert “Mirelo 自带 Dock” / “另外装的 Perliva 还开着，两个 Dock 会抢 Touch Bar。可以现在把"
        "它退出，之后把它从“应用程序”里删掉，并在 系统设置 → 通用 → 登录项 里去掉它。” "
        "[“退出 Perliva”, “先不用”] answered “" +
        std::string(answer) + "”"));
    EXPECT_EQ(Stored(rig, "DockOfferedToQuitStandalone"), PlistValue(true));
    // The quit is looked for a second after the answer, which also gives an unwanted one time to
    // show up after “先不用”.
    rig.runFor(1);
    EXPECT_EQ(rig.transcriptHas("quit Perliva"), std::string(answer) == "退出 Perliva");
  }
}

// The flag is stored when the offer is made, not when a start merely looks for the other app. A
// first start without it therefore leaves the offer open.
TEST(DockStandaloneOffer, NotRunningAtTheFirstStartItIsOfferedAtALaterOne) {
  TempDir home;
  {
    // The rigs share one home and sit in blocks of their own, so each has ended before the next
    // starts on the same stored defaults. Three seconds take each run past the 2 s mark.
    HostRig rig({.settle = 3, .home = home.path()});
    EXPECT_EQ(rig.times(kStandaloneAlert), 0);
    EXPECT_FALSE(Stored(rig, "DockOfferedToQuitStandalone"));
  }
  {
    HostRig rig({.moreApps = kStandalone, .settle = 3, .home = home.path()});
    EXPECT_EQ(rig.times(kStandaloneAlert), 1);
  }
  // Made once: not at a third start.
  {
    // The app is still running and the start has no arguments, so what the second start stored is
    // the one thing that differs.
    HostRig rig({.moreApps = kStandalone, .settle = 3, .home = home.path()});
    EXPECT_EQ(rig.times(kStandaloneAlert), 0);
  }
  // Nor, at any start, in a run with arguments.
  TempDir other;
  // A fresh home holds no flag from earlier starts, so the silence here comes from the arguments
  // alone.
  HostRig withArguments(
      {.moreApps = kStandalone, .arguments = {"--dock"}, .settle = 3, .home = other.path()});
  EXPECT_EQ(withArguments.times(kStandaloneAlert), 0);
}

}  // namespace
