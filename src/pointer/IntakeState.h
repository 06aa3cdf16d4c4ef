// The pointer's way onto the bar and off it: the built-in screen it came from, the push
// against the bottom edge, its bar x, and the panel and timer of a stay on the bar.
#pragma once

#include <memory>

#include "platform/Dispatch.h"
#include "platform/Screens.h"

class CapturePanel;

struct IntakeState {
  // The built-in screen, taken when the pointer enters the bar.
  std::shared_ptr<NSScreen> screen;
  bool inBar = false;
  // Downward travel gathered against the bottom edge.
  double push = 0;
  double barX = 0;
  // The pointer rose above the leaving height while the wheel was in use.
  bool cursorWandered = false;
  std::shared_ptr<CapturePanel> capturePanel;
  std::shared_ptr<NSTimer> refreshTimer;
  double lastActivity = 0;

  void reset() { *this = IntakeState(); }
};
