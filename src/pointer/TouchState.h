// The synthetic touch under way: the press, whether the finger went down, the drag,
// where it was posted and the settling after it.
#pragma once

#include <cstdint>
#include <deque>
#include <utility>

#include "platform/Geometry.h"
#include "pointer/SurfaceState.h"

struct TouchState {
  // The left button is held on the bar.
  bool pressing = false;
  // The finger-down of the press has been posted.
  bool downSent = false;
  bool dragging = false;
  // The grabbing hand shows on the screen instead of on the bar.
  bool handOnScreen = false;
  // A touch is pending: from the press until the finger has lifted.
  bool touchPending = false;
  int surfaceAtPress = kSurfaceNone;
  double pressX = 0;
  // From the pointer to the centre of the button under it.
  double touchOffsetX = 0;
  double touchDownTime = 0;
  double lastTouch = 0;
  double settleUntil = 0;

  // Presses are numbered, so that the delayed step of each acts for its own press.
  std::uint64_t pressNumber = 0;
  // Taps still to finish: presses released before their finger went down.
  int tapsInFlight = 0;
  // A tap's finger is down, at this point, until its up.
  bool tapFingerDown = false;
  CGPoint tapPoint;
  // Presses whose finger waits for that up, in order, with their offsets.
  std::deque<std::pair<std::uint64_t, double>> waitingPresses;
  // Bumped when a leave that cannot wait drops the touches in flight: their delayed
  // steps then do nothing.
  std::uint64_t touchEpoch = 0;

  void reset() { *this = TouchState(); }
};
