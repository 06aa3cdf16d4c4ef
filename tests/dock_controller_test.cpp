// The Dock's controller on the simulated machine: the Dock bar presented while wanted,
// stepping aside for Fn, screen captures and breaks, the tray item, recovery after a
// sleep, an unlock, a new session or a Control Strip restart, the buttons and the
// pointer; and the row's gestures carried out on the machine's applications.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dock/bar/DockController.h"
#include "platform/Events.h"
#include "platform/TouchBar.h"
#include "support/Rig.h"

using testing_support::QuietProgram;
using testing_support::Rig;
using testing_support::WorldWith;

namespace {

// Finder, Mail in front, Notes that asks to save its changes and Sketch, running; Music
// installed; the system Dock with Mail and Music pinned.
const std::string kWorld = R"({
  "apps": [
    {"name": "Finder", "bundleID": "com.apple.finder", "bundlePath": "/System/Library/CoreServices/Finder.app"},
    {"name": "Notes", "bundlePath": "/Applications/Notes.app", "asksToSave": true},
    {"name": "Sketch", "bundlePath": "/Applications/Sketch.app"},
    {"name": "Mail", "bundlePath": "/Applications/Mail.app", "frontmost": true}
  ],
  "installedApps": [{"name": "Music", "bundlePath": "/Applications/Music.app"}],
  "dock": {"pinned": ["Mail", "Music"]}
})";

// kWorld with `count` more applications installed and pinned in their place, "App 1" ...
// "App N": a row wider than the bar.
std::string WorldWithPinnedApps(int count) {
  std::string installed, pinned;
  for (int i = 1; i <= count; ++i) {
    const std::string name = "App " + std::to_string(i), comma = i > 1 ? ", " : "";
    installed += comma + R"({"name": ")" + name + R"("})";
    pinned += comma + "\"" + name + "\"";
  }
  return WorldWith(
      kWorld, R"({"dock": {"pinned": [)" + pinned + R"(]}, "installedApps": [)" + installed + "]}");
}

class ControllerOnBar {
 public:
  explicit ControllerOnBar(const std::string& world = kWorld)
      : rig({.world = world, .settle = 0, .program = QuietProgram}) {
    rig.onMain([&] {
      dock = DockController::create();
      dock->onYieldChange = [this] { ++yieldChanges; };
      dock->onTrayTapped = [this] { ++trayTaps; };
    });
  }
  ~ControllerOnBar() {
    rig.onMain([&] {
      if (dock) dock->stop();
      dock.reset();
    });
  }
  // Started and wanted: the Dock bar is presented.
  void show() {
    rig.onMain([&] {
      dock->start();
      dock->setWanted(true);
    });
  }
  // The Dock bar is presented on the machine (and the controller says so).
  bool onBar() {
    const auto& stack = rig.world().bar.modalStack();
    const bool there = std::any_of(stack.begin(), stack.end(),
                                   [&](const sim::ModalBar& m) { return m.bar == dock->touchBar; });
    EXPECT_EQ(there, dock->presented());
    return there;
  }
  // How often the transcript has a line.
  int times(const std::string& piece) {
    return static_cast<int>(rig.transcript().matching(piece).size());
  }
  // The bar x of an icon's tile on the presented bar.
  double x(const std::string& name) {
    const DockRow& row = dock->row();
    for (std::size_t i = 0; i < row.icons().size(); ++i)
      if (row.icons()[i].name == name)
        return row.arrangement().frames[i].midX() - row.offset() + row.frame().minX();
    ADD_FAILURE() << "no icon " << name;
    return -1;
  }
  std::string hint() {
    const DockRow& row = dock->row();
    return row.hint()->isHidden() ? "" : row.hintText()->string();
  }
  // The tray item's x in the Control Strip, where a finger taps it.
  double trayX() {
    auto item =
        sim::FindElement(rig.world().controlStrip->bar, "tray:program:" + DockController::trayID);
    EXPECT_TRUE(item) << "the tray item is not in the Control Strip";
    return item ? item->frame.midX() : -1;
  }

  Rig rig;
  std::shared_ptr<DockController> dock;
  int yieldChanges = 0;
  int trayTaps = 0;
};

TEST(DockController, StartsWithTheTrayItemAndPresentsTheBarWhileWanted) {
  ControllerOnBar c;
  c.rig.onMain([&] { c.dock->start(); });
  EXPECT_TRUE(c.rig.transcriptHas("tray item “local.mirelo.dock.tray” shown in the Control Strip"));
  EXPECT_GT(c.trayX(), 0);
  EXPECT_FALSE(c.onBar());
  EXPECT_FALSE(c.dock->model->isPolling());
  c.rig.onMain([&] { c.dock->setWanted(true); });
  EXPECT_TRUE(c.onBar());
  EXPECT_TRUE(c.rig.transcriptHas("system-modal bars show no close box"));
  EXPECT_TRUE(c.dock->model->isPolling());
  // The model's icons are on the row, laid out over the bar's width.
  c.rig.runFor(0.5);
  EXPECT_EQ(c.dock->row().icons().size(), 6u);  // Finder, Mail, Music, Notes, Sketch, trash
  EXPECT_EQ(c.dock->view->frame().width(), DockController::kDefaultBarWidth);
  c.rig.onMain([&] { c.dock->setWanted(false); });
  EXPECT_FALSE(c.onBar());
  EXPECT_FALSE(c.dock->model->isPolling());
  c.rig.onMain([&] {
    c.dock->setWanted(true);
    c.dock->stop();
  });
  EXPECT_FALSE(c.onBar());
  EXPECT_TRUE(c.rig.transcriptHas("tray item “local.mirelo.dock.tray” removed"));
  EXPECT_EQ(c.yieldChanges, 0);
}

// What the Dock watches: its model the applications' changes for as long as it lives,
// the controller while started also launches, activations, wakes and the screen's
// unlocking, and its event monitors; stopped, only the model's watches remain, and gone,
// none.
TEST(DockController, StoppedItWatchesOnlyWhatItsModelWatchesAndGoneNothing) {
  ControllerOnBar c;
  auto& process = c.rig.world().program();
  auto watched = [&](const std::string& name) {
    auto it = process.workspaceObservers.find(name);
    return it == process.workspaceObservers.end() ? 0 : it->second;
  };
  auto distributed = [&] {
    return std::count_if(process.distributedObservers.begin(), process.distributedObservers.end(),
                         [](const auto& o) { return o->name == "com.apple.screenIsUnlocked"; });
  };
  struct Count {
    const char* name;
    int model, started;
  };
  const Count counts[] = {
      {"NSWorkspaceDidLaunchApplicationNotification", 1, 2},
      {"NSWorkspaceDidTerminateApplicationNotification", 1, 1},
      {"NSWorkspaceDidActivateApplicationNotification", 1, 2},
      {"NSWorkspaceDidHideApplicationNotification", 1, 1},
      {"NSWorkspaceDidUnhideApplicationNotification", 1, 1},
      {"NSWorkspaceDidWakeNotification", 0, 1},
      {"NSWorkspaceScreensDidWakeNotification", 0, 1},
      {"NSWorkspaceSessionDidBecomeActiveNotification", 0, 1},
  };
  const std::size_t monitors = process.monitors.size();
  auto expect = [&](const char* when, int Count::*which, long unlocks) {
    SCOPED_TRACE(when);
    for (const Count& n : counts)
      EXPECT_EQ(watched(n.name), n.*which) << n.name;
    EXPECT_EQ(distributed(), unlocks);
  };
  expect("made", &Count::model, 0);
  c.rig.onMain([&] { c.dock->start(); });
  expect("started", &Count::started, 1);
  EXPECT_GT(process.monitors.size(), monitors);
  c.rig.onMain([&] { c.dock->stop(); });
  expect("stopped", &Count::model, 0);
  EXPECT_EQ(process.monitors.size(), monitors);
  c.rig.onMain([&] { c.dock->start(); });
  expect("started again", &Count::started, 1);
  c.rig.onMain([&] {
    c.dock->stop();
    c.dock.reset();
  });
  EXPECT_TRUE(process.workspaceObservers.empty());
}

TEST(DockController, FnHeldStepsTheDockAsideOnlyWhenItYieldsToFn) {
  for (bool yields : {true, false}) {
    SCOPED_TRACE(yields ? "yields to Fn" : "does not yield to Fn");
    ControllerOnBar c;
    c.show();
    c.rig.onMain([&] { c.dock->setYieldsToFn(yields); });
    c.yieldChanges = 0;
    c.rig.step(R"({"modifiers": ["fn"]})");
    EXPECT_TRUE(c.dock->fnDown());
    EXPECT_EQ(c.onBar(), !yields);
    // The bar shows F1 to F12 where the Dock was.
    EXPECT_EQ(c.rig.world().bar.targetAt(300).label,
              yields ? "F4" : "Mirelo bar “local.mirelo.dock”");
    c.rig.step(R"({"modifiers": []})");
    EXPECT_TRUE(c.onBar());
    EXPECT_EQ(c.yieldChanges, yields ? 2 : 0);
  }
}

// ⌘⇧4 starts the capture watch: the Dock steps aside while a "screencapture" process
// runs; the watch ends at the first look without one more than 2 s after the shortcut.
TEST(DockController, AScreenCaptureStepsTheDockAsideWhileItRuns) {
  struct Case {
    const char* name;
    double captureRuns;
    bool yields;
    double watchedAt, endedBy;  // seconds after the shortcut
  };
  const Case cases[] = {
      {"a capture of 3 s", 3, true, 2.9, 3.25},
      {"a capture of 0.5 s", 0.5, true, 2.1, 2.25},
      {"a capture, not yielded to", 3, false, 2.9, 3.25},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ControllerOnBar d(
        WorldWith(kWorld, R"({"costs": {"userCapture": )" + std::to_string(c.captureRuns) + "}}"));
    d.show();
    d.rig.onMain([&] { d.dock->setYieldsToCapture(c.yields); });
    d.yieldChanges = 0;
    const double start = d.rig.now();
    d.rig.step(R"({"key": "4", "modifiers": ["command", "shift"]})");
    EXPECT_TRUE(d.dock->watchingCapture());
    EXPECT_TRUE(d.dock->capturing());
    EXPECT_EQ(d.onBar(), !c.yields);
    // Looked at in time order: the capture over, and the watch still on.
    const double over = start + c.captureRuns + 0.25, watched = start + c.watchedAt;
    for (double t : {std::min(over, watched), std::max(over, watched)}) {
      d.rig.runUntil(t);
      if (t == watched) {
        EXPECT_TRUE(d.dock->watchingCapture());
      }
      if (t != over) continue;
      EXPECT_FALSE(d.dock->capturing());
      EXPECT_TRUE(d.onBar());
      EXPECT_EQ(d.yieldChanges, c.yields ? 2 : 0);
    }
    d.rig.runUntil(start + c.endedBy);
    EXPECT_FALSE(d.dock->watchingCapture());
  }
}

// A finger on the coffee cup takes a break: the Dock steps aside for breakSeconds and
// comes back by itself; a tap on the tray item in the Control Strip ends it sooner.
TEST(DockController, ABreakStepsAsideUntilItEndsOrTheTrayItemIsTapped) {
  for (bool trayTap : {false, true}) {
    SCOPED_TRACE(trayTap ? "ended by the tray item" : "run to its end");
    ControllerOnBar c;
    c.show();
    c.rig.runFor(0.1);
    const CGRect cup = c.dock->breakButton()->frame();
    EXPECT_EQ(cup, CGRect(1004 - 44, 0, 44, 30));
    const double start = c.rig.now();
    c.rig.step(R"({"tap": )" + std::to_string(cup.midX()) + "}", 0.1);
    EXPECT_TRUE(c.dock->onBreak());
    EXPECT_FALSE(c.onBar());
    EXPECT_EQ(c.yieldChanges, 1);
    if (trayTap) {
      c.rig.step(R"({"tap": )" + std::to_string(c.trayX()) + "}", 0.1);
      EXPECT_FALSE(c.dock->onBreak());
      EXPECT_TRUE(c.onBar());
      EXPECT_EQ(c.trayTaps, 0);
      continue;
    }
    c.rig.runUntil(start + 0.08 + 19.9);
    EXPECT_FALSE(c.onBar());
    c.rig.runUntil(start + 0.08 + 20.1);
    EXPECT_TRUE(c.onBar());
    EXPECT_FALSE(c.dock->onBreak());
    EXPECT_EQ(c.yieldChanges, 2);
  }
}

TEST(DockController, TheTrayItemBringsTheDockToTheFrontOrTellsTheHost) {
  ControllerOnBar c;
  c.rig.onMain([&] { c.dock->start(); });
  // Not wanted: a finger on the tray item is passed on.
  c.rig.step(R"({"tap": )" + std::to_string(c.trayX()) + "}", 0.1);
  EXPECT_EQ(c.trayTaps, 1);
  EXPECT_FALSE(c.onBar());
  // Wanted and presented (the Dock covers the Control Strip, so the item is clicked as
  // the system would): dismissed and presented again, in front.
  c.rig.onMain([&] { c.dock->setWanted(true); });
  EXPECT_EQ(c.times("Mirelo presented bar “local.mirelo.dock”"), 1);
  c.rig.onMain(
      [&] { std::dynamic_pointer_cast<NSButton>(c.dock->trayItem()->view())->performClick(); });
  EXPECT_TRUE(c.onBar());
  EXPECT_EQ(c.times("Mirelo dismissed bar “local.mirelo.dock”"), 1);
  EXPECT_EQ(c.times("Mirelo presented bar “local.mirelo.dock”"), 2);
  EXPECT_EQ(c.trayTaps, 1);
}

// After a sleep, an unlock, a new session or a Control Strip restart the tray item is put
// back and the bar presented again a second after the last of them: once for a burst.
TEST(DockController, RecoveryComesOnceASecondAfterABurstOfTriggers) {
  ControllerOnBar c;
  c.show();
  const int added = c.times("tray item “local.mirelo.dock.tray” added");
  const int presented = c.times("Mirelo presented bar “local.mirelo.dock”");
  const double start = c.rig.now();
  c.rig.script(R"([
    {"machine": "sleep"}, {"at": 0.2, "machine": "wake"},
    {"at": 0.4, "machine": "lock"}, {"at": 0.6, "machine": "unlock"},
    {"at": 0.8, "bar": "restartControlStrip"},
    {"at": 0.9, "machine": "leaveSession"}, {"at": 1.0, "machine": "returnToSession"}
  ])");
  EXPECT_FALSE(c.rig.world().bar.tray.size());
  c.rig.runUntil(start + 1.9);
  EXPECT_EQ(c.times("tray item “local.mirelo.dock.tray” added"), added);
  c.rig.runUntil(start + 2.1);
  EXPECT_EQ(c.times("tray item “local.mirelo.dock.tray” added"), added + 1);
  EXPECT_EQ(c.times("Mirelo presented bar “local.mirelo.dock”"), presented + 1);
  EXPECT_TRUE(c.onBar());
  EXPECT_GT(c.trayX(), 0);
  // Nothing more comes later.
  c.rig.runFor(5);
  EXPECT_EQ(c.times("tray item “local.mirelo.dock.tray” added"), added + 1);
}

TEST(DockController, TheButtonsTakeTheRightEndAndTheRowTheRest) {
  struct Case {
    bool breakButton, fitButton;
    double rowWidth;
  };
  const Case cases[] = {
      {true, true, 912}, {true, false, 958}, {false, true, 958}, {false, false, 1004}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.breakButton) + std::to_string(c.fitButton));
    ControllerOnBar d;
    d.rig.onMain([&] {
      d.dock->setShowsBreakButton(c.breakButton);
      d.dock->setShowsFitButton(c.fitButton);
    });
    d.show();
    d.rig.runFor(0.1);
    EXPECT_EQ(d.dock->row().frame(), CGRect(0, 0, c.rowWidth, 30));
    EXPECT_EQ(d.dock->view->overlay->frame(), CGRect(0, 0, 1004, 30));
    ASSERT_EQ(d.dock->view->buttons.size(), (c.breakButton ? 1u : 0u) + (c.fitButton ? 1u : 0u));
    if (!d.dock->view->buttons.empty()) {
      EXPECT_EQ(d.dock->view->buttons.back()->frame(), CGRect(960, 0, 44, 30));
    }
    if (c.breakButton && c.fitButton) {
      EXPECT_EQ(d.dock->view->buttons.front()->frame(), CGRect(914, 0, 44, 30));
    }
    // The overlay stays on top; the pointer's view lies in it and takes no touch.
    EXPECT_EQ(d.dock->view->subviews().back(), d.dock->view->overlay);
    EXPECT_EQ(d.dock->view->overlay->hitTest({500, 15}), nullptr);
  }
}

// A pointer press on a button clicks it only when released over it; dragging off and
// back follows with the highlight.
TEST(DockController, APointerPressClicksAButtonOnlyWhenReleasedOverIt) {
  ControllerOnBar c;
  c.show();
  c.rig.runFor(0.1);
  auto cup = c.dock->breakButton();
  const double onCup = cup->frame().midX(), off = 500;
  c.rig.onMain([&] { c.dock->pointerDown(onCup); });
  EXPECT_TRUE(cup->isHighlighted());
  EXPECT_EQ(c.dock->pointerButton(), cup);
  c.rig.onMain([&] { c.dock->pointerDragged(off); });
  EXPECT_FALSE(cup->isHighlighted());
  c.rig.onMain([&] { c.dock->pointerUp(off); });
  EXPECT_FALSE(c.dock->onBreak());
  EXPECT_FALSE(c.dock->row().press());
  c.rig.onMain([&] {
    c.dock->pointerDown(onCup);
    c.dock->pointerDragged(off);
    c.dock->pointerDragged(onCup + 10);
  });
  EXPECT_TRUE(cup->isHighlighted());
  c.rig.onMain([&] { c.dock->pointerUp(onCup + 10); });
  EXPECT_FALSE(cup->isHighlighted());
  EXPECT_TRUE(c.dock->onBreak());
}

TEST(DockController, TheSystemDocksMenuOpensOnlyOverAnIcon) {
  ControllerOnBar c;
  c.show();
  c.rig.runFor(0.5);
  struct Case {
    const char* name;
    double x;
    bool shown;
  };
  const Case cases[] = {
      {"empty row space", 600, false},
      {"the margin", 2, false},
      {"the coffee cup", 1004 - 22, false},
      {"past the row, between it and the cup", 1004 - 45, false},
      {"Mail", c.x("Mail"), true},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    bool shown = false;
    c.rig.onMain([&] { shown = c.dock->showMenu(k.x); }, 0.1);
    EXPECT_EQ(shown, k.shown);
  }
  EXPECT_TRUE(c.rig.transcriptHas("menu"));
}

TEST(DockController, TargetsAreTheVisibleSlotsAndTheButtons) {
  std::string installed;
  for (int i = 1; i <= 40; ++i)
    installed += std::string(i > 1 ? ", " : "") + R"({"name": "App )" + std::to_string(i) + R"("})";
  ControllerOnBar c(WorldWith(
      kWorld, R"({"dock": {"pinned": [)" +
                  [&] {
                    std::string names;
                    for (int i = 1; i <= 40; ++i)
                      names +=
                          std::string(i > 1 ? ", " : "") + R"("App )" + std::to_string(i) + R"(")";
                    return names;
                  }() +
                  R"(]}, "installedApps": [)" + installed + "]}"));
  c.show();
  c.rig.runFor(0.5);
  // Scrolled so that a slot is cut 3 points into the row: too thin to aim at.
  c.rig.onMain([&] { c.dock->row().setOffset(4 + 37 - 3); });
  auto targets = c.dock->targets();
  ASSERT_GE(targets.size(), 2u);
  EXPECT_EQ(targets.front(), CGRect(3, 0, 37, 30));
  EXPECT_EQ(targets.back(), c.dock->breakButton()->frame());
  for (const auto& t : targets) {
    EXPECT_GT(t.width(), 4);
    EXPECT_LE(t.maxX(), 1004);
  }
  // One more point of scroll: the cut slot is 2 points wide and dropped.
  c.rig.onMain([&] { c.dock->row().setOffset(4 + 37 - 2); });
  EXPECT_EQ(c.dock->targets().front(), CGRect(2, 0, 37, 30));
}

// The row's gestures carried out on the machine: a tap switches to the application, a
// double tap hides it, a hold quits it, and an application that asks about its changes
// does not quit: its tile comes back with the hint.
TEST(DockController, GesturesSwitchHideAndQuitApplications) {
  ControllerOnBar c;
  c.show();
  c.rig.runFor(0.5);
  c.rig.step(R"({"tap": )" + std::to_string(c.x("Sketch")) + "}", 0.5);
  EXPECT_TRUE(c.rig.transcriptHas("Sketch is frontmost"));
  c.rig.step(R"({"doubleTap": )" + std::to_string(c.x("Sketch")) + "}", 1);
  EXPECT_TRUE(c.rig.world().appByName("Sketch")->hidden);
  c.rig.step(R"({"tap": )" + std::to_string(c.x("Sketch")) + R"(, "hold": 2.1})", 0.5);
  EXPECT_TRUE(c.rig.transcriptHas("quit Sketch"));
  c.rig.runFor(3);
  EXPECT_EQ(c.dock->row().icons().size(), 5u);
  EXPECT_EQ(c.hint(), "");
  // Notes asks about its changes: 3 s after the hold the tile is back with the hint.
  const double notes = c.x("Notes");
  c.rig.step(R"({"tap": )" + std::to_string(notes) + R"(, "hold": 2.1})", 2.85);
  EXPECT_EQ(c.hint(), "");
  c.rig.runFor(0.1);
  EXPECT_EQ(c.hint(), "「Notes」没有退出，可能在等你回答");
  c.rig.runFor(2.5);
  EXPECT_EQ(c.hint(), "");
  EXPECT_TRUE(c.rig.world().appByName("Notes"));
}

// Stopped, or stepping aside, the Dock ends what a finger started on its row. A finger
// resting on an icon holds nothing to a quit and taps nothing when it lifts, and once the
// Dock is back a second finger is followed though the first still rests; a glide moves
// the row no further.
TEST(DockController, GoneFromTheBarTheRowForgetsItsFingerAndItsGlide) {
  struct Way {
    const char* name;
    void (*away)(DockController&);
    void (*back)(DockController&);
  };
  const Way ways[] = {
      {"stopped", [](DockController& d) { d.stop(); }, [](DockController& d) { d.start(); }},
      {"no longer wanted", [](DockController& d) { d.setWanted(false); },
       [](DockController& d) { d.setWanted(true); }},
  };
  for (const auto& way : ways) {
    SCOPED_TRACE(way.name);
    {
      SCOPED_TRACE("a finger on the row");
      ControllerOnBar c;
      c.show();
      c.rig.runFor(0.5);
      const double sketch = c.x("Sketch"), notes = c.x("Notes");
      auto finger = [&](std::uint64_t id, std::int64_t activity, double x) {
        c.rig.onMain([&] { c.rig.world().bar.touch(id, activity, x); }, 0.05);
      };
      finger(1, kDFRFingerDown, sketch);
      ASSERT_TRUE(c.dock->row().press());
      c.rig.onMain([&] { way.away(*c.dock); });
      EXPECT_FALSE(c.onBar());
      EXPECT_FALSE(c.dock->row().press());
      // Held well past the hold's 2 s: no hold feedback, nothing quit.
      c.rig.runFor(3);
      EXPECT_EQ(c.hint(), "");
      EXPECT_EQ(c.times("quit Sketch"), 0);
      EXPECT_TRUE(c.rig.world().appByName("Sketch"));
      c.rig.onMain([&] { way.back(*c.dock); });
      ASSERT_TRUE(c.onBar());
      finger(2, kDFRFingerDown, notes);
      finger(2, kDFRFingerUp, notes);
      c.rig.runFor(0.5);
      EXPECT_TRUE(c.rig.transcriptHas("Notes is frontmost"));
      finger(1, kDFRFingerUp, sketch);
      c.rig.runFor(0.5);
      EXPECT_FALSE(c.rig.transcriptHas("Sketch is frontmost"));
      EXPECT_EQ(c.times("quit Sketch"), 0);
    }
    {
      SCOPED_TRACE("a glide");
      ControllerOnBar c(WorldWithPinnedApps(40));
      c.show();
      c.rig.runFor(0.5);
      c.rig.step(R"({"flick": [800, 600]})", 0.001);
      ASSERT_TRUE(c.dock->row().gliding());
      c.rig.onMain([&] { way.away(*c.dock); });
      EXPECT_FALSE(c.dock->row().gliding());
      const double stoppedAt = c.dock->row().offset();
      EXPECT_GT(stoppedAt, 100);
      c.rig.runFor(1);
      EXPECT_EQ(c.dock->row().offset(), stoppedAt);
      // Back on the bar, the row shows where the glide was stopped.
      c.rig.onMain([&] { way.back(*c.dock); });
      c.rig.runFor(0.5);
      EXPECT_TRUE(c.onBar());
      EXPECT_EQ(c.dock->row().offset(), stoppedAt);
    }
  }
}

}  // namespace
