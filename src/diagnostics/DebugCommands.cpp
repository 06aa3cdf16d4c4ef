// The diagnostic commands: switches on the command line that exercise the pointer
// operation without a person at the mouse. A scripted run enters the bar at a given x,
// clicks, drags or turns the wheel there on a fixed timetable, prints what happened on
// standard output and ends the process; two more switches print the roles menu or time
// one measurement of a list, and one opens the Dock settings window. Every switch but
// "--menu" and "--centre" makes the run a diagnostic one (debugRun): no shield, no role
// tick, no cursor hiding, no leaving after a rest and no sleep notice.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/AppDelegate.h"
#include "diagnostics/CommandLine.h"
#include "dock/host/DockHost.h"
#include "platform/Dispatch.h"
#include "platform/Process.h"
#include "platform/Strings.h"
#include "platform/Workspace.h"
#include "scrolling/ListMeasures.h"

namespace {

// The timetable of a scripted run, in seconds from its start (the positions and the
// wheel distances come with their times in the run's plan).
constexpr double kReadyAt = 1.3;
constexpr double kEnterAt = 1.5;
constexpr double kTapAt = 2.3;
constexpr double kDragPressAt = 2.2;
constexpr double kDragReleaseAt = 3.3;
constexpr double kStatusFrom = 3.4;
// A status line names its time: the stay's j-th second is 3 + j.
constexpr long kStatusNumberOffset = 3;
constexpr double kSummaryAt = 3.5;
constexpr double kExitAt = 4.5;

// Writes to standard output as printf formats.
template <typename... Args>
void Print(const char* format, Args... args) {
  const int length = std::snprintf(nullptr, 0, format, args...);
  if (length <= 0) return;
  std::string text(static_cast<std::size_t>(length), '\0');
  std::snprintf(text.data(), text.size() + 1, format, args...);
  WriteStandardOutput(text);
}

// Ends a command: what it printed goes out, then the process ends with status 0.
[[noreturn]] void Finish() {
  FlushStandardOutput();
  ExitProcess(0);
}

std::string NameOf(const std::shared_ptr<NSRunningApplication>& app) {
  if (!app) return "none";
  return app->localizedName().value_or("none");
}

unsigned long FrameCount(const AppDelegate& d) {
  return static_cast<unsigned long>(d.buttonFrames ? d.buttonFrames->size() : 0);
}

// A process id typed on the command line; a number beyond the range of ids names none.
ProcessID ProcessIDFrom(double number) {
  if (!(number >= INT32_MIN && number <= INT32_MAX)) return 0;
  return static_cast<ProcessID>(number);
}

}  // namespace

void AppDelegate::runDebugCommand(const std::vector<std::string>& arguments) {
  const Switches switches(arguments);

  // The roles menu, filled as when it opens: each item, "----" for a separator, greyed
  // ones marked; the items of its submenu indented, a check mark on the chosen one.
  if (switches.has("--menu")) {
    if (rolesMenu) {
      menuNeedsUpdate(*rolesMenu);
      for (const auto& item : rolesMenu->items()) {
        Print("%s%s\n", item->isSeparatorItem() ? "----" : item->title().c_str(),
              item->isEnabled() ? "" : "  (grey)");
        if (!item->submenu()) continue;
        for (const auto& choice : item->submenu()->items())
          Print("    %s %s\n", choice->state() == NSControlStateValueOn ? "✓" : " ",
                choice->title().c_str());
      }
    }
    Finish();
  }

  if (switches.has("--dock-settings")) {
    debugRun = true;
    if (dock) dock->showSettings();
    return;
  }

  // One measurement of the item centre in a list, with the time it took.
  if (auto k = switches.find("--centre")) {
    const ProcessID pid = ProcessIDFrom(switches.number(*k, 1));
    const std::string xText = switches.text(*k, 2);
    const double began = CFAbsoluteTimeGetCurrent();
    const double centre = ButtonCentreInList(pid, NSStringDoubleValue(xText), barRect.size.width);
    const double ms = (CFAbsoluteTimeGetCurrent() - began) * 1000;
    Print("button centre near %s: %.1f (%.0f ms)\n", xText.c_str(), centre, ms);
    Finish();
  }

  const std::optional<ScriptedRun> run = ReadScriptedRun(switches);
  if (!run) return;

  debugRun = true;
  screen = builtInScreen();
  const std::shared_ptr<NSRunningApplication> frontBefore =
      NSWorkspace::shared().frontmostApplication();

  // Each step runs on the main thread at its time from now, while the delegate lives.
  auto weak = weakSelf();
  auto at = [weak](double t, std::function<void(AppDelegate&)> step) {
    after(t, [weak, step = std::move(step)] {
      if (auto self = weak.lock()) step(*self);
    });
  };

  at(kReadyAt, [](AppDelegate&) {
    Print("ready\n");
    FlushStandardOutput();
  });
  at(kEnterAt, [x = run->x](AppDelegate& self) { self.enterBarAtX(x); });

  if (run->tap) {
    at(kTapAt, [](AppDelegate& self) {
      Print("surface before click: %ld\n", static_cast<long>(self.surface));
      self.pressTouch();
    });
    at(kTapAt + run->holdMs / 1000, [](AppDelegate& self) { self.releaseTouch(); });
  }

  if (run->drag) {
    at(kDragPressAt, [](AppDelegate& self) { self.pressTouch(); });
    for (const TimedValue& step : run->dragSteps)
      at(step.at, [x = step.value](AppDelegate& self) { self.moveCursorToBarX(x); });
    at(kDragReleaseAt, [](AppDelegate& self) {
      Print("dragging=%d surface=%ld\n", self.dragging ? 1 : 0, static_cast<long>(self.surface));
      self.releaseTouch();
    });
  }

  for (const TimedValue& wheel : run->wheel)
    at(wheel.at, [d = wheel.value](AppDelegate& self) { self.scrollBy(d); });

  const long statusLines = static_cast<long>(run->stay);
  for (long j = 1; j <= statusLines; ++j) {
    at(kStatusFrom + static_cast<double>(j), [j](AppDelegate& self) {
      Print("t=%2ld surface=%ld frames=%lu dock in front=%d\n", j + kStatusNumberOffset,
            static_cast<long>(self.surface), FrameCount(self), self.dockInFront() ? 1 : 0);
      FlushStandardOutput();
    });
  }

  const bool reportFront = run->tap || run->scroll;
  const bool giveFrontBack = run->tap;
  at(kSummaryAt + run->stay, [frontBefore, reportFront, giveFrontBack](AppDelegate& self) {
    Print("surface: %ld, %lu button frames\n", static_cast<long>(self.surface), FrameCount(self));
    if (reportFront)
      Print("frontmost before: %s, after: %s\n", NameOf(frontBefore).c_str(),
            NameOf(NSWorkspace::shared().frontmostApplication()).c_str());
    self.leaveBar();
    if (giveFrontBack && frontBefore && !frontBefore->isTerminated()) frontBefore->activate();
  });
  at(kExitAt + run->stay, [](AppDelegate&) { Finish(); });
}
