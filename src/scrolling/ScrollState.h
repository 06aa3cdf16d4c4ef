// A wheel scroll: the finger that strokes the list, the distance still to go, and the
// counters and log of the strokes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/Dispatch.h"
#include "platform/Process.h"

struct ScrollState {
  bool scrolling = false;
  bool fingerDown = false;
  bool cursorWhileScrolling = false;
  double fingerX = 0;
  double fingerDownX = 0;
  double fingerAnchorX = 0;
  double scrollPending = 0;
  double scrollDirection = 0;
  double scrollTotal = 0;
  // The last wheel distance taken or refused.
  double lastWheel = 0;
  double lastFingerMove = 0;
  double fingerDownTime = 0;
  double scrollBegan = 0;
  std::uint64_t landing = 0;
  ProcessID scrolledApp = 0;
  double listPositionBefore = 0;
  std::uint64_t scrollNumber = 0;
  std::uint64_t strokes = 0;
  std::string strokeLog;
  double strokeListStart = 0;
  std::uint64_t ignoredStrokes = 0;
  double deadDirection = 0;
  std::int64_t wheelEvents = 0;
  std::shared_ptr<NSTimer> fingerTimer;

  void reset() { *this = ScrollState(); }
};
