// The one bridge through which the application delegate drives the Dock on the
// Touch Bar.
//
// The Dock's controller, row and model are not built yet: this host keeps only the
// state the delegate sets (started, wanted, prompts, bar width) and answers every
// question as a Dock that never shows.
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

  bool isEnabled() const { return false; }
  bool isAlwaysShown() const { return false; }
  bool isYielding() const { return false; }
  bool isWanted() const { return wanted_; }
  void setWanted(bool wanted) { wanted_ = wanted; }
  bool isInFront() const { return false; }
  void bringToFront() {}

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

 private:
  double barWidth_ = 0;
  bool started_ = false;
  bool wanted_ = false;
  double scrolledBy_ = 0;
};
