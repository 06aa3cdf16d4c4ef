// The one bridge through which the application delegate drives the Dock on the
// Touch Bar.
//
// The host is not built yet: this one owns the Dock's controller, starts it when the Dock
// is enabled and passes on whether the Dock is wanted (the arrangement of the bars wants
// it while the bar is operated, and all the time when its show mode is "always"), so
// that the Dock shows and works under a finger. The other settings are not applied (the
// Dock uses the registered defaults),
// the pointer does not reach the Dock (it is never in front for the delegate, and has no
// cursor host or targets), and there is no Dock menu or setup offer. Tests may answer
// otherwise through the ForTest calls, to see what the delegate does with a Dock that is
// on, always shown, yielding or in front.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "dock/bar/DockController.h"
#include "platform/Geometry.h"
#include "platform/Menu.h"
#include "platform/View.h"

class DockHost {
 public:
  DockHost();
  ~DockHost();
  DockHost(const DockHost&) = delete;
  DockHost& operator=(const DockHost&) = delete;

  // Made with the host; never replaced.
  const std::shared_ptr<DockController> dock;

  std::function<void()> onChange;
  std::function<void()> onTrayTapped;
  bool allowsPrompts = true;
  // The run asked for the Dock ("--dock"): only then is it on.
  bool requested = false;

  double barWidth() const { return dock->barWidth(); }
  void setBarWidth(double width) { dock->setBarWidth(width); }

  // Registers the Dock's defaults and starts the controller when the Dock is enabled.
  void start();
  void stop() { dock->stop(); }
  bool isStarted() const { return dock->started(); }

  // Asked for and started, "DockEnabled", and the system answers the calls the Dock's
  // bar needs.
  bool isEnabled() const;
  // "DockShowMode" reads "always": the Dock shows also while the pointer is away.
  bool isAlwaysShown() const;
  // Fn held, a screen capture running or a break, for the reasons the Dock yields to.
  bool isYielding() const;
  bool isWanted() const { return dock->isWanted(); }
  // Wanted only while enabled.
  void setWanted(bool wanted);
  bool isInFront() const { return inFront_; }
  void bringToFront() { ++broughtToFront_; }

  std::shared_ptr<NSView> cursorHost() const { return nullptr; }
  double hostXForBarX(double x) const { return x; }
  std::vector<CGRect> targetFrames() const { return {}; }
  void pointerDownAtBarX(double) {}
  void pointerDraggedToBarX(double) {}
  void pointerUpAtBarX(double) {}
  void cancelPointer() {}
  bool showMenuAtBarX(double) { return false; }
  // The row scrolls (a positive distance reveals icons further left); the distances the
  // wheel asked for are added up.
  void scrollBy(double distance) {
    scrolledBy_ += distance;
    dock->row().scroll(distance);
  }
  double scrolledBy() const { return scrolledBy_; }

  // The Dock's submenu of the status menu.
  std::shared_ptr<NSMenu> makeMenu() { return std::make_shared<NSMenu>("Touch Bar 上的 Dock"); }

  // What a Dock that is on would answer.
  void setEnabledForTest(bool enabled) { enabledForTest_ = enabled; }
  void setAlwaysShownForTest(bool always) { alwaysShownForTest_ = always; }
  void setYieldingForTest(bool yielding) { yieldingForTest_ = yielding; }
  void setInFrontForTest(bool inFront) { inFront_ = inFront; }
  // What the delegate last asked for with setWanted, and how often it brought the Dock
  // to the front.
  bool wantedAskedForTest() const { return asked_; }
  int broughtToFrontForTest() const { return broughtToFront_; }

 private:
  // Told by the controller; lives as long as the host.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  std::optional<bool> enabledForTest_;
  std::optional<bool> yieldingForTest_;
  bool asked_ = false;
  std::optional<bool> alwaysShownForTest_;
  bool inFront_ = false;
  int broughtToFront_ = 0;
  double scrolledBy_ = 0;
};
