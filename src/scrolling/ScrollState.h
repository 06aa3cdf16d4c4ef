// A wheel scroll: the finger that strokes the list, the distance still to go, and the
// counters and log of the strokes.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Dispatch.h"
#include "platform/Geometry.h"
#include "platform/Process.h"

struct ScrollState {
  bool scrolling = false;
  // The synthetic finger touches the bar.
  bool fingerDown = false;
  // The live view comes back over the bar while the finger is down.
  bool cursorWhileScrolling = false;
  double fingerX = 0;
  // Where the current stroke began.
  double fingerDownX = 0;
  // Distance the finger still has to move (sign: direction), within -2000...2000.
  double scrollPending = 0;
  // +1 when the last wheel distance was positive, else -1.
  double scrollDirection = 0;
  // All wheel distances of the scroll, after gain.
  double scrollTotal = 0;
  // The last wheel distance taken or refused.
  double lastWheel = 0;
  double lastFingerMove = 0;
  double fingerDownTime = 0;
  double scrollBegan = 0;
  // Generation of the scheduled landing: a newer one makes older ones do nothing.
  std::uint64_t landing = 0;
  ProcessID scrolledApp = 0;
  // The list's position when the scroll began (NaN: not measured).
  double listPositionBefore = 0;
  // Counts scrolls, never reset: the after-scroll report tells whether another began.
  std::uint64_t scrollNumber = 0;
  // Finger landings in the scroll.
  std::uint64_t strokes = 0;
  // The trace of the scroll for its log line.
  std::string strokeLog;
  // The list's position when the current stroke began (NaN: not measured).
  double strokeListStart = 0;
  // Strokes in a row the list ignored.
  std::uint64_t ignoredStrokes = 0;
  // The direction in which a list last made a scroll give up; 0: none. Outlives the
  // scroll.
  double deadDirection = 0;
  std::int64_t wheelEvents = 0;
  // Drives the finger, 120 times a second, while a scroll is under way.
  std::shared_ptr<NSTimer> fingerTimer;
  // The live view's return after a landing, cancelled when the scroll ends.
  std::shared_ptr<DispatchWorkItem> showCursorWork;
  // The scroll areas as they were when the scroll began: showing the live view again
  // while the finger strokes clears the bar's frames until the next scan.
  std::optional<std::vector<CGRect>> strokeAreas;

  void reset() { *this = ScrollState(); }
};
