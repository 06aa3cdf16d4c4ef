// The one bridge through which the application delegate drives the Dock on the
// Touch Bar.
//
// The Dock's controller, row and model are not built yet: this host keeps only the
// state the delegate sets (started, wanted, prompts, bar width) and answers every
// question as a Dock that is switched off and never shows. Tests may answer otherwise
// through the ForTest calls, to see what the delegate does with a Dock that is on.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/Geometry.h"
#include "platform/Menu.h"
#include "platform/View.h"

class DockHost {
 public:
  std::function<void()> onChange;
  std::function<void()> onTrayTapped;
  bool allowsPrompts = true;

  double barWidth() const { return barWidth_; }
  void setBarWidth(double width) { barWidth_ = width; }

  void start() { started_ = true; }
  void stop() { started_ = false; }
  bool isStarted() const { return started_; }

  bool isEnabled() const { return enabled_; }
  bool isAlwaysShown() const { return alwaysShown_; }
  bool isYielding() const { return yielding_; }
  bool isWanted() const { return wanted_; }
  // A Dock that is switched off is never wanted.
  void setWanted(bool wanted) {
    asked_ = wanted;
    wanted_ = wanted && enabled_;
  }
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
  // Nothing scrolls yet; the distances the wheel asked for are added up.
  void scrollBy(double distance) { scrolledBy_ += distance; }
  double scrolledBy() const { return scrolledBy_; }

  // The Dock's submenu of the status menu.
  std::shared_ptr<NSMenu> makeMenu() { return std::make_shared<NSMenu>("Touch Bar 上的 Dock"); }

  // What a Dock that is on would answer.
  void setEnabledForTest(bool enabled) { enabled_ = enabled; }
  void setAlwaysShownForTest(bool always) { alwaysShown_ = always; }
  void setYieldingForTest(bool yielding) { yielding_ = yielding; }
  void setInFrontForTest(bool inFront) { inFront_ = inFront; }
  // What the delegate last asked for with setWanted, and how often it brought the Dock
  // to the front.
  bool wantedAskedForTest() const { return asked_; }
  int broughtToFrontForTest() const { return broughtToFront_; }

 private:
  double barWidth_ = 0;
  bool started_ = false;
  bool wanted_ = false;
  bool asked_ = false;
  bool enabled_ = false;
  bool alwaysShown_ = false;
  bool yielding_ = false;
  bool inFront_ = false;
  int broughtToFront_ = 0;
  double scrolledBy_ = 0;
};
